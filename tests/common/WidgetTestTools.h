#pragma once

// Helpers the window tests of several layers share (not seams: see WidgetGuards.h for those).

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Runs body once on the modal window of type W as soon as it is up (polled every 10 ms,
// bounded so that a window that never appears fails the test instead of hanging it). The bound
// is generous: on a loaded machine under a sanitizer a window can take seconds to come up, and
// one that came up after the watch had given up would stay open with nobody to close it.
template <typename W> void OnModal(std::function<void(W*)> body)
{
    auto deadline = std::make_shared<QDeadlineTimer>(60000);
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

// Records every paint of the program's widgets while it lives, each in its window's coordinates,
// with whether the wait cursor was up and what `state` said at that moment: a test of a long step
// asks what was painted under the wait cursor before the work changed anything.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<bool()> state = [] { return true; }) : FState(std::move(state))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    static bool WaitCursorShown()
    {
        return QGuiApplication::overrideCursor() &&
               QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }

    // The part of area (in window's coordinates) that was not painted while the wait cursor was
    // up and state held.
    QRegion NotPaintedUnderWaitCursor(const QWidget* window, const QRegion& area) const
    {
        QRegion left = area;
        for (const Paint& p : FPaints) {
            if (p.window == window && p.waitCursor && p.state)
                left -= p.region;
        }
        return left;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const QPoint offset = widget->isWindow() ? QPoint() : widget->mapTo(widget->window(), QPoint());
            FPaints.append({widget->window(), static_cast<QPaintEvent*>(event)->region().translated(offset),
                            WaitCursorShown(), FState()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Paint
    {
        const QWidget* window;
        QRegion region;
        bool waitCursor;
        bool state;
    };
    std::function<bool()> FState;
    QList<Paint> FPaints;
};

// Stands in for the real box or file dialog that a DialogGuard answers in place of the user: a
// dialog opens over the window `over`, is put on the screen and closes again, as the user's answer
// closes the real one. Returns where it stood, in screen coordinates.
inline QRect ShowAndCloseBox(QWidget* over)
{
    QDialog box(over);
    box.resize(300, 150);
    box.move(over->frameGeometry().center() - QPoint(150, 75));
    box.show();
    const QDeadlineTimer deadline(5000);
    while (!(box.windowHandle() && box.windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(box.windowHandle() && box.windowHandle()->isExposed()) << "the box never showed";
    const QRect area = box.frameGeometry();
    box.hide();
    return area;
}

// The part of window that area (in screen coordinates) covers.
inline QRegion AreaOn(const QWidget* window, const QRect& area)
{
    return QRegion(QRect(window->mapFromGlobal(area.topLeft()), area.size()) & window->rect());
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

// image as a JPEG file's bytes whose EXIF says the camera was held turned (orientation 1 to 8, as
// in the EXIF tag 0x0112): a photograph the way a camera or phone stores it.
inline QByteArray JpegWithOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    // APP1 "Exif": a big-endian TIFF header and one directory with the one orientation entry.
    const char tiff[] = {'M',
                         'M',
                         0,
                         42,
                         0,
                         0,
                         0,
                         8, // header, directory at 8
                         0,
                         1, // one entry
                         0x01,
                         0x12,
                         0,
                         3,
                         0,
                         0,
                         0,
                         1, // orientation, SHORT, 1
                         char(orientation >> 8),
                         char(orientation & 0xff),
                         0,
                         0, // its value
                         0,
                         0,
                         0,
                         0}; // no next directory
    QByteArray app1("\xFF\xE1\0\0Exif\0\0", 10);
    app1.append(tiff, sizeof tiff);
    const int length = int(app1.size()) - 2;
    app1[2] = char(length >> 8);
    app1[3] = char(length & 0xff);
    // After the JFIF segment that opens the file, where cameras put it.
    qsizetype at = 2;
    if (jpeg.size() > 6 && quint8(jpeg[2]) == 0xFF && quint8(jpeg[3]) == 0xE0)
        at = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    jpeg.insert(at, app1);
    return jpeg;
}
