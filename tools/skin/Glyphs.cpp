// Clock glyphs: one PNG per character and size, white on transparent. All glyphs of a size share
// one height and one baseline, and the ten digits share one width, so the clock does not jitter
// as the time changes.
#include "Skin.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace skin {

namespace {

struct GlyphSize
{
    QString prefix;
    int height;
};

// Heights follow the station's date strip (28) and time strip (89); the big size is spare.
const GlyphSize kSizes[] = {
    {QStringLiteral("small_"), 28},
    {QStringLiteral("middle_"), 89},
    {QStringLiteral("big_"), 150},
};

enum class Cell
{
    Digit,
    Natural,
    Space,
    ColonBlank
};

struct Glyph
{
    QString name; // file name without the size prefix and ".png"
    QString text; // what is drawn
    Cell cell;
};

QList<Glyph> GlyphTable()
{
    QList<Glyph> glyphs;
    for (char d = '0'; d <= '9'; ++d)
        glyphs.append({QString(QLatin1Char(d)), QString(QLatin1Char(d)), Cell::Digit});
    glyphs.append({QStringLiteral("："), QStringLiteral(":"), Cell::Natural});
    glyphs.append({QStringLiteral("／"), QStringLiteral("/"), Cell::Natural});
    glyphs.append({QStringLiteral("("), QStringLiteral("("), Cell::Natural});
    glyphs.append({QStringLiteral(")"), QStringLiteral(")"), Cell::Natural});
    for (const QString& day :
         {QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"), QStringLiteral("木"),
          QStringLiteral("金"), QStringLiteral("土"), QStringLiteral("日")})
        glyphs.append({day, day, Cell::Natural});
    glyphs.append({QStringLiteral("space"), QStringLiteral(" "), Cell::Space});
    // The blinking separator's off state: as wide as the colon, nothing drawn.
    glyphs.append({QStringLiteral("#"), QString(), Cell::ColonBlank});
    return glyphs;
}

QRectF InkBounds(const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path.boundingRect();
}

void DrawSize(const QDir& dir, const GlyphSize& size, const QList<Glyph>& glyphs)
{
    // Find the pixel size at which every drawn glyph fits the height with a pixel to spare at top
    // and bottom, measured on a reference size.
    constexpr qreal kReference = 200;
    const QFont reference = StationFont(kReference);
    QRectF unionInk;
    for (const Glyph& g : glyphs) {
        if (!g.text.trimmed().isEmpty())
            unionInk = unionInk.united(InkBounds(reference, g.text));
    }
    const qreal scale = (size.height - 2) / unionInk.height();
    const QFont font = StationFont(std::floor(kReference * scale));
    const QFontMetricsF metrics(font);

    // Vertical placement from the real font: centre the ink band of all glyphs in the height.
    QRectF ink;
    for (const Glyph& g : glyphs) {
        if (!g.text.trimmed().isEmpty())
            ink = ink.united(InkBounds(font, g.text));
    }
    const qreal baseline = std::round((size.height - ink.height()) / 2 - ink.top());

    qreal digitWidth = 0;
    for (const Glyph& g : glyphs) {
        if (g.cell == Cell::Digit)
            digitWidth = qMax(digitWidth,
                              qMax(metrics.horizontalAdvance(g.text), InkBounds(font, g.text).width() + 2));
    }
    const qreal colonWidth = qMax(metrics.horizontalAdvance(QStringLiteral(":")),
                                  InkBounds(font, QStringLiteral(":")).width() + 2);

    for (const Glyph& g : glyphs) {
        qreal width = 0;
        switch (g.cell) {
        case Cell::Digit:
            width = digitWidth;
            break;
        case Cell::Natural:
            width = qMax(metrics.horizontalAdvance(g.text), InkBounds(font, g.text).width() + 2);
            break;
        case Cell::Space:
            width = metrics.horizontalAdvance(g.text);
            break;
        case Cell::ColonBlank:
            width = colonWidth;
            break;
        }
        QImage image = NewImage(qMax(1, qCeil(width)), size.height);
        if (!g.text.trimmed().isEmpty()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Centre the ink, not the advance, so that narrow marks sit in the middle of their cell.
            const QRectF glyphInk = InkBounds(font, g.text);
            const qreal x = (image.width() - glyphInk.width()) / 2 - glyphInk.left();
            QPainterPath path;
            path.addText(x, baseline, font, g.text);
            painter.fillPath(path, QColor(0xFF, 0xFF, 0xFF));
        }
        SavePng(image, dir, size.prefix + g.name + QStringLiteral(".png"));
    }
}

} // namespace

void DrawGlyphs(const QDir& imgDir)
{
    const QList<Glyph> glyphs = GlyphTable();
    for (const GlyphSize& size : kSizes)
        DrawSize(imgDir, size, glyphs);
}

} // namespace skin
