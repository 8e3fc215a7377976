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
    const QImage image = reader.read();
    if (image.isNull()) {
        throw ETallyportError(
            QStringLiteral("Cannot load picture \"%1\": %2").arg(fileName, reader.errorString()));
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
