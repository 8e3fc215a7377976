/*
 * Reads picture files into images, pixmaps and labels, and turns a failed read into a Japanese
 * reason. ReadPicture decodes the file and throws ETallyportError carrying PictureReasonText's
 * reason. Both LoadPictureIfExists overloads check that the file exists first, so only an existing
 * file that fails to decode throws. The label overload goes through the pixmap one.
 */
#include "widgets/PictureLoader.h"

#include "records/SystemReason.h"
#include "records/TallyportError.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <cerrno>

QImage ReadPicture(const QString& fileName, const QByteArray& format)
{
    QImageReader reader(fileName, format);
    // Without a format the content decides: a picture saved under another extension still loads.
    reader.setDecideFormatFromContent(format.isEmpty());
    // Applies the orientation the file records, so a rotated photograph comes out upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw ETallyportError(
            QStringLiteral("画像を読み込めません: %1 (%2)").arg(fileName, PictureReasonText(reader)));
    }
    return image;
}

bool LoadPictureIfExists(QPixmap& picture, const QString& fileName)
{
    // A folder of that name counts as missing as well, since isFile is false for it.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    picture = QPixmap::fromImage(ReadPicture(fileName));
    return true;
}

bool LoadPictureIfExists(QLabel* image, const QString& fileName)
{
    if (!image)
        return false;
    QPixmap picture;
    // A missing file leaves the label's current pixmap untouched.
    if (!LoadPictureIfExists(picture, fileName))
        return false;
    image->setPixmap(picture);
    return true;
}

QString PictureReasonText(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return SystemReasonText(ENOENT);
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("対応していない画像形式です");
    case QImageReader::InvalidDataError:
        return QStringLiteral("画像のデータが壊れています");
    case QImageReader::DeviceError:
        // Only a file device can report its own error; any other device falls back to the general
        // text.
        if (const auto* file = qobject_cast<const QFileDevice*>(reader.device()))
            return FileReasonText(*file);
        return QStringLiteral("ファイルを読み込めません");
    // UnknownError and any value not listed end in the general text below.
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("画像を読み込めません");
}
