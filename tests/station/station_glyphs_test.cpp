// The clock's glyph strips: which picture file each character takes, in which order they are
// laid side by side, gaps for missing files, and the errors for characters and sizes without
// pictures. The image folder is a set of made-up glyphs, each a block of its own width and
// colour, so the strip tells exactly which files it was built from.
#include "station_fixture.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

using namespace StationTest;

namespace {

// Indexed by size, so only sizes 0, 1 and 2 have picture files; GlyphFile reads kPrefixes[size]
// without a range check, so it must only be called with those three.
const char* const kPrefixes[] = {"small_", "middle_", "big_"};
// A glyph's place in this list fixes its width and colour, so it must not be reordered. The
// full-width colon and slash, "space" and "#" are file names, not the characters typed in the
// text.
const QStringList kGlyphNames = {
    QStringLiteral("0"),  QStringLiteral("1"),     QStringLiteral("2"),  QStringLiteral("3"),
    QStringLiteral("4"),  QStringLiteral("5"),     QStringLiteral("6"),  QStringLiteral("7"),
    QStringLiteral("8"),  QStringLiteral("9"),     QStringLiteral("："), QStringLiteral("／"),
    QStringLiteral("("),  QStringLiteral(")"),     QStringLiteral("月"), QStringLiteral("火"),
    QStringLiteral("水"), QStringLiteral("木"),    QStringLiteral("金"), QStringLiteral("土"),
    QStringLiteral("日"), QStringLiteral("space"), QStringLiteral("#")};

// Glyph i of size s: (i + 1 + s) pixels wide, 6 + s high, filled with a colour of its own.
QColor GlyphColor(int index, int size)
{
    // Green changes by size and red and blue by index, so every glyph of every size gets its own
    // colour; for example index 3 at size 1 gives (40, 100, 185).
    return QColor(10 + index * 10, 40 + size * 60, 200 - index * 5);
}

class StationGlyphsTest : public StationFixture
{
protected:
    // The picture files must exist before StartStation, which is called last, after the program
    // folder points at the temporary directory.
    void SetUp() override
    {
        StationFixture::SetUp();
        ASSERT_TRUE(FProgram.isValid());
        QDir().mkpath(FProgram.path() + QStringLiteral("/img"));
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < kGlyphNames.size(); ++i) {
                // For example glyph "2" (index 2) at size 0 is 3 by 6 pixels, and at size 2 it is
                // 5 by 8.
                QImage glyph(i + 1 + s, 6 + s, QImage::Format_ARGB32);
                glyph.fill(GlyphColor(i, s));
                ASSERT_TRUE(glyph.save(GlyphFile(s, kGlyphNames.at(i)), "PNG"));
            }
        }
        FProgramDir.Set(FProgram.path());
        StartStation();
    }

    // For example size 1 and "5" give <temporary dir>/img/middle_5.png.
    QString GlyphFile(int size, const QString& name) const
    {
        return FProgram.path() + QStringLiteral("/img/") + QString::fromLatin1(kPrefixes[size]) + name +
               QStringLiteral(".png");
    }

    // The strip that the named glyphs would make, drawn independently.
    static QImage Expected(const QStringList& names, int size)
    {
        // The widths are summed first so the strip can be sized before painting. For "08#45" at
        // size 1 the indices 0, 8, 22, 4 and 5 give widths 2 + 10 + 24 + 6 + 7 = 49, with a height
        // of 7.
        int width = 0;
        for (const QString& n : names)
            width += kGlyphNames.indexOf(n) + 1 + size;
        QImage strip(width, 6 + size, QImage::Format_ARGB32);
        int x = 0;
        QPainter painter(&strip);
        for (const QString& n : names) {
            // Each name must be in kGlyphNames; otherwise indexOf gives -1 and the width and
            // colour come out wrong.
            const int i = kGlyphNames.indexOf(n);
            painter.fillRect(x, 0, i + 1 + size, 6 + size, GlyphColor(i, size));
            x += i + 1 + size;
        }
        return strip;
    }

    QImage Draw(const QString& text, int size)
    {
        QPixmap png;
        FormMain->CreateTextImage(text, png, size);
        // The pixmap is converted to ARGB32 so that QImage's equality compares it with Expected's
        // strip of the same format.
        return png.toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QTemporaryDir FProgram;
};

TEST_F(StationGlyphsTest, StripsAreTheGlyphFilesInTextOrder)
{
    struct Case
    {
        QString text;
        int size;
        QStringList glyphs;
    };
    // Spaces are drawn from the "space" file, and the full-width space in the fourth case uses it
    // too.
    const QString sp = QStringLiteral("space");
    const QList<Case> cases = {
        {QStringLiteral("2024/05/07   (火)"),
         0,
         {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"),
          QStringLiteral("／"), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("／"),
          QStringLiteral("0"), QStringLiteral("7"), sp, sp, sp, QStringLiteral("("), QStringLiteral("火"),
          QStringLiteral(")")}},
        {QStringLiteral("08#45"),
         1,
         {QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("#"), QStringLiteral("4"),
          QStringLiteral("5")}},
        {QStringLiteral("23:59"),
         1,
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("："), QStringLiteral("5"),
          QStringLiteral("9")}},
        // Full-width forms take the same pictures as the half-width ones.
        {QStringLiteral("２３：５９／（月）＃　"),
         2,
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("："), QStringLiteral("5"),
          QStringLiteral("9"), QStringLiteral("／"), QStringLiteral("("), QStringLiteral("月"),
          QStringLiteral(")"), QStringLiteral("#"), sp}},
        {QStringLiteral("水木金土日1"),
         0,
         {QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
          QStringLiteral("日"), QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
        // The trace puts the text of the failing case into the message.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Draw(c.text, c.size), Expected(c.glyphs, c.size));
    }
}

TEST_F(StationGlyphsTest, MissingFilesLeaveGapsAndAnEmptyStripLeavesThePicture)
{
    QFile::remove(GlyphFile(0, QStringLiteral("5")));
    // Without small_5, "050" gives a strip of only the two zeros, 1 + 1 pixels wide: the missing
    // glyph takes no width.
    EXPECT_EQ(Draw(QStringLiteral("050"), 0), Expected({QStringLiteral("0"), QStringLiteral("0")}, 0));

    QPixmap picture(3, 3);
    picture.fill(Qt::green);
    // The same cache key afterwards shows that the pixmap was never replaced, both for empty text
    // and for text whose only glyph file is gone.
    const qint64 key = picture.cacheKey();
    FormMain->CreateTextImage(QString(), picture, 0);
    EXPECT_EQ(picture.cacheKey(), key);
    FormMain->CreateTextImage(QStringLiteral("5"), picture, 0);
    EXPECT_EQ(picture.cacheKey(), key);

    // The strip keeps the height of its first glyph.
    QImage tall(4, 20, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(GlyphFile(0, QStringLiteral("9")), "PNG"));
    const QImage strip = Draw(QStringLiteral("19"), 0);
    // Glyph "1" is 2 by 6 and the replaced "9" is 4 by 20, so the strip is 6 wide but only 6 high.
    EXPECT_EQ(strip.size(), QSize(2 + 4, 6));
}

TEST_F(StationGlyphsTest, CharactersAndSizesWithoutPicturesAreErrors)
{
    struct Case
    {
        QChar ch;
        int size;
        QString error;
    };
    // Sizes 3 and -1 give the size error even for 'M', so the size is checked before the
    // character.
    const QList<Case> cases = {
        {QLatin1Char('M'), 0, QStringLiteral("Mは非対応の文字です")},
        {QLatin1Char('-'), 1, QStringLiteral("-は非対応の文字です")},
        {QChar(u'曜'), 2, QStringLiteral("曜は非対応の文字です")},
        {QLatin1Char('1'), 3, QStringLiteral("サイズが不正です")},
        {QLatin1Char('1'), -1, QStringLiteral("サイズが不正です")},
        {QLatin1Char('M'), 3, QStringLiteral("サイズが不正です")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        QImage glyph;
        try {
            FormMain->LoadCharImage(glyph, c.ch, c.size);
            // This is reached only when LoadCharImage returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EGlyphError& e) {
            EXPECT_EQ(e.Text(), c.error);
        }
    }
    // A strip with such a character raises the same error and draws nothing.
    QPixmap png;
    EXPECT_THROW(FormMain->CreateTextImage(QStringLiteral("12:3M"), png, 1), EGlyphError);
    // The throw leaves png null, so nothing was assigned before the bad character was met.
    EXPECT_TRUE(png.isNull());
}

TEST_F(StationGlyphsTest, ADamagedGlyphNamesItsFileAndTheReasonInJapanese)
{
    const QString path = GlyphFile(0, QStringLiteral("1"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file holds the PNG signature and the start of a header chunk, then ends, so the picture
    // cannot be read.
    file.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
    file.close();
    QImage glyph;
    try {
        FormMain->LoadCharImage(glyph, QLatin1Char('1'), 0);
        ADD_FAILURE() << "no error";
    } catch (const ETallyportError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("画像を読み込めません: %1 (画像のデータが壊れています)").arg(path));
    }
}

TEST_F(StationGlyphsTest, ClockTickDrawsTheStripsIntoDateAndTime)
{
    // The expected strips match the first two cases of the first test: the date at size 0 and the
    // time at size 1.
    ClockTick();
    const QImage date = FormMain->ImgDate->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString sp = QStringLiteral("space");
    EXPECT_EQ(date,
              Expected({QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"),
                        QStringLiteral("／"), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("／"),
                        QStringLiteral("0"), QStringLiteral("7"), sp, sp, sp, QStringLiteral("("),
                        QStringLiteral("火"), QStringLiteral(")")},
                       0));
    const QImage time = FormMain->ImgTime->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(time, Expected({QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("#"),
                              QStringLiteral("4"), QStringLiteral("5")},
                             1));
}

} // namespace
