/*
 * Builds the clock's date and time texts and turns any text into one picture: each character maps
 * to a glyph file name, LoadCharImage reads that file in one of three sizes, and CreateTextImage
 * lays the glyphs left to right into one strip.
 */
#include "station/ClockGlyphs.h"

#include "records/DateTime.h"
#include "records/UnitCommonProcess.h"
#include "widgets/PictureLoader.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

QString ClockDateText(const QDateTime& now)
{
    const TDateTime value = DateTime::FromQDateTime(now);
    return FormatDateText(value) + QStringLiteral("   (") + JapaneseWeekdayName(value) + QLatin1Char(')');
}

QString ClockTimeText(const QDateTime& now, const QString& previous)
{
    // An empty previous text gives '#', and "08#45" gives "08:46" a minute later, so the two
    // separators take turns.
    const QChar separator = previous.contains(QLatin1Char('#')) ? QLatin1Char(':') : QLatin1Char('#');
    return QStringLiteral("%1%2%3")
        .arg(now.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(now.time().minute(), 2, 10, QLatin1Char('0'));
}

QString GlyphFileName(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return QString(QChar(c)) + QStringLiteral(".png");
    // Full-width digits share the files of the ASCII digits: '５' gives "5.png".
    if (c >= u'０' && c <= u'９')
        return QString(QChar(u'0' + (c - u'０'))) + QStringLiteral(".png");
    switch (c) {
    case u':':
    case u'：':
        return QStringLiteral("：.png");
    case u'/':
    case u'／':
        return QStringLiteral("／.png");
    case u'(':
    case u'（':
        return QStringLiteral("(.png");
    case u')':
    case u'）':
        return QStringLiteral(").png");
    case u'月':
    case u'火':
    case u'水':
    case u'木':
    case u'金':
    case u'土':
    case u'日':
        return QString(QChar(c)) + QStringLiteral(".png");
    case u' ':
    case u'\u3000':
        return QStringLiteral("space.png");
    case u'#':
    case u'＃':
        return QStringLiteral("#.png");
    default:
        return {};
    }
}

void LoadCharImage(const QString& imgDir, QImage& glyph, QChar ch, int size)
{
    static const char* const kPrefixes[] = {"small_", "middle_", "big_"};
    // The size is checked before the character, so a bad size is reported even for a character
    // that has no glyph.
    if (size < 0 || size > 2)
        throw EGlyphError(QStringLiteral("サイズが不正です"));
    const QString name = GlyphFileName(ch);
    if (name.isEmpty())
        throw EGlyphError(QString(ch) + QStringLiteral("は非対応の文字です"));
    // imgDir is joined without a separator, so it must end in one: size 1 and '5' give imgDir +
    // "middle_5.png".
    const QString path = imgDir + QString::fromLatin1(kPrefixes[size]) + name;
    if (!QFileInfo::exists(path))
        return;
    glyph = ReadPicture(path, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void CreateTextImage(const QString& imgDir, const QString& text, QPixmap& png, int size)
{
    QImage strip;
    int stripWidth = 0;
    int stripHeight = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QImage glyph;
        LoadCharImage(imgDir, glyph, text.at(i), size);
        const int w = glyph.isNull() ? 0 : glyph.width();
        // Only the first character sets the strip's height; a missing first glyph leaves it 0, so
        // every character is skipped and png stays as it was.
        if (i == 0) {
            stripWidth = w;
            stripHeight = glyph.isNull() ? 0 : glyph.height();
        } else {
            stripWidth += w;
        }
        if (stripWidth <= 0 || stripHeight <= 0)
            continue;
        // Each glyph makes a new image, one glyph wider, that copies the strip so far. Widths 40,
        // 40 and 20 put the third glyph at x 80 in a strip 100 wide.
        QImage grown(stripWidth, stripHeight, QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        QPainter painter(&grown);
        if (!strip.isNull())
            painter.drawImage(0, 0, strip);
        if (w > 0)
            painter.drawImage(stripWidth - w, 0, glyph);
        painter.end();
        strip = grown;
    }
    if (!strip.isNull() && stripWidth > 0 && stripHeight > 0)
        png = QPixmap::fromImage(strip);
}
