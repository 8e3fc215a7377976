#include "widgets/PictureLoader.h"

#include "records/TallyportError.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

bool LoadPictureIfExists(QPixmap& picture, const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QImageReader reader(fileName);
    // The content decides: a picture saved under another extension still loads.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw ETallyportError(
            QStringLiteral("画像を読み込めません: %1 (%2)").arg(fileName, PictureReasonText(reader)));
    }
    picture = QPixmap::fromImage(image);
    return true;
}

bool LoadPictureIfExists(QLabel* image, const QString& fileName)
{
    if (!image)
        return false;
    QPixmap picture;
    if (!LoadPictureIfExists(picture, fileName))
        return false;
    image->setPixmap(picture);
    return true;
}

QString PictureReasonText(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("ファイルまたはフォルダーが見つかりません");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("対応していない画像形式です");
    case QImageReader::InvalidDataError:
        return QStringLiteral("画像のデータが壊れています");
    case QImageReader::DeviceError:
        return QStringLiteral("ファイルを読み込めません");
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("画像を読み込めません");
}
