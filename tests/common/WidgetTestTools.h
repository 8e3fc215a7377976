#pragma once

// Helpers the window tests of several layers share (not seams: see WidgetGuards.h for those).

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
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
