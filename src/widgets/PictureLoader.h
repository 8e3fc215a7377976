#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QImageReader;
class QLabel;
class QPixmap;

// Reads fileName as a picture, in format or, where format is empty, in the one its content
// shows; a photograph is turned the way its camera noted (EXIF orientation). A file that cannot
// be decoded throws ETallyportError naming the file and the reason.
QImage ReadPicture(const QString& fileName, const QByteArray& format = {});

// Loads fileName into picture when the file exists and returns true; a missing file leaves
// picture as it was and returns false. A file that exists but cannot be decoded as a picture
// (PNG, JPEG, bitmap, ...) throws ETallyportError naming the file. A photograph is turned the
// way its camera noted (EXIF orientation).
bool LoadPictureIfExists(QPixmap& picture, const QString& fileName);
// The same for the picture an image control shows.
bool LoadPictureIfExists(QLabel* image, const QString& fileName);

// Why reader read no picture, in Japanese, for the program's messages.
QString PictureReasonText(const QImageReader& reader);
