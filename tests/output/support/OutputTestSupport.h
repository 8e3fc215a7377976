#pragma once

#include "WidgetGuards.h"
#include "WidgetTestTools.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

// The program's pictures for window tests: a copy of the drawn image folder of the build tree,
// which a test may change, set as the buttons' image folder while it lives.
class TTestImageFolder
{
public:
    TTestImageFolder();
    QString Path() const { return FDir.path() + QStringLiteral("/"); }

private:
    QTemporaryDir FDir;
    ImageFolderGuard FImages{Path()};
};
