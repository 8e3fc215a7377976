#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

// Installed on a modal window as its event filter: stops the clock at the window's first paint,
// when a person would see it, and closes the window from its own event loop.
class FirstPaintTimer : public QObject
{
public:
    explicit FirstPaintTimer(QDialog* window) : FWindow(window) {}

    QElapsedTimer Clock;
    double ShownMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FWindow && event->type() == QEvent::Paint && ShownMs < 0) {
            ShownMs = Clock.nsecsElapsed() / 1e6;
            QDialog* window = FWindow;
            QTimer::singleShot(0, window, [window] { window->done(2); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* FWindow;
};
