/*
 * Supplies shared helpers: fonts built with fixed size, weight, hinting and antialiasing settings,
 * transparent canvases, PNG writing, and a check that both font families are installed. The last
 * two report failure by throwing SkinError.
 */
#include "Skin.h"

#include <QFontDatabase>
#include <QImageWriter>

namespace skin {

namespace {

QFont MakeFont(const QString& family, qreal pixelSize, QFont::Weight weight)
{
    QFont font(family);
    // The size is rounded to whole pixels and kept at least 1: 13.6 becomes 14, 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    // NoFontMerging stops Qt from taking characters the family lacks from another font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

} // namespace

QFont StationFont(qreal pixelSize, QFont::Weight weight)
{
    return MakeFont(kStationFamily, pixelSize, weight);
}

QFont DialogFont(qreal pixelSize)
{
    return MakeFont(kDialogFamily, pixelSize, QFont::Normal);
}

QImage NewImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void SavePng(const QImage& image, const QDir& dir, const QString& fileName)
{
    const QString path = dir.filePath(fileName);
    QImageWriter writer(path, "png");
    // Pictures are drawn premultiplied and converted to straight alpha for the file.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        throw SkinError(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
}

void RequireFonts()
{
    const QStringList families = QFontDatabase::families();
    // A family counts as installed only if its name appears exactly in the database's list.
    for (const QString& family : {kStationFamily, kDialogFamily}) {
        if (!families.contains(family))
            throw SkinError(QStringLiteral("font family \"%1\" is not installed "
                                           "(fonts-mplus, fonts-ipafont-gothic)")
                                .arg(family));
    }
}

} // namespace skin
