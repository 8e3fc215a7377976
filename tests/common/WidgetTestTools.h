#pragma once

// Helpers the window tests of several layers share (not seams: see WidgetGuards.h for those).

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Runs body once on the modal window of type W as soon as it is up (polled every 10 ms,
// bounded to 5 s so that a window that never appears fails the test instead of hanging it).
template <typename W> void OnModal(std::function<void(W*)> body)
{
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, body] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            body(window);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << W::staticMetaObject.className() << " appeared";
        }
    });
    timer->start();
}

// Renders the widget into a PNG under the build tree's test-pictures folder; returns its path.
inline QString RenderWidgetPng(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(TALLYPORT_BINARY_DIR "/test-pictures");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}
