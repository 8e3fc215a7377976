#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

// The program's pictures for window tests: the drawn image folder of the build tree. Pictures
// a test needs that the folder does not hold yet are stood in by copies of the cancel button's,
// so every button shows a face.
class TTestImageFolder
{
public:
    TTestImageFolder();
    ~TTestImageFolder();
    QString Path() const { return FDir.path() + QStringLiteral("/"); }

private:
    QTemporaryDir FDir;
};

// Renders the widget into a PNG under the build tree's test-pictures folder; returns its path.
QString RenderWidgetPng(QWidget* widget, const QString& name);
