#include "platform/CanvasText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The cut as it was first written: the whole text measured again after every character taken
// off its end, a surrogate pair taken off whole. The reference for the faster search.
qsizetype CutOneByOne(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    QString result = text;
    while (!result.isEmpty() && measure(result) > width) {
        qsizetype cut = 1;
        if (result.size() >= 2 && result.back().isLowSurrogate() &&
            result.at(result.size() - 2).isHighSurrogate())
            cut = 2;
        result.chop(cut);
    }
    return result.size();
}

// Widths as a font with a kerned pair gives them: Latin 2, anything else 3 a code unit, and a
// "~" after an "A" draws 4 narrower (the pair is narrower than the "A" alone).
int SyntheticWidth(const QString& text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        width += text.at(i).unicode() < 0x80 ? 2 : 3;
        if (i > 0 && text.at(i) == QLatin1Char('~') && text.at(i - 1) == QLatin1Char('A'))
            width -= 4;
    }
    return width;
}

// A page-like canvas: an image at 300 dots per inch with a real Japanese font.
class Canvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
            << "fonts-ipafont-gothic is not installed (scripts/install-deps.sh)";
        image = QImage(2000, 600, QImage::Format_ARGB32);
        image.setDotsPerMeterX(11811); // 300 dpi
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPointSize(10);
        painter->setFont(font);
        ASSERT_EQ(QFontInfo(painter->font()).family(), QStringLiteral("IPAPGothic"));
    }

    void TearDown() override { painter.reset(); }

    int width(const QString& text) const { return painter->fontMetrics().horizontalAdvance(text); }

    QImage image;
    std::unique_ptr<QPainter> painter;
};

TEST_F(Canvas, HorizontalAlignment)
{
    const QString text = u("山田 太郎");
    const int w = width(text);
    ASSERT_GT(w, 50); // 10 pt at 300 dpi: a few hundred pixels
    struct Case
    {
        int left, boxWidth, code, expected;
    };
    const Case cases[] = {
        {10, 800, 0, 10},
        {10, 800, 1, 10 + 400 - w / 2},
        {10, 801, 1, 10 + 400 - w / 2}, // halves are truncated
        {10, 800, 2, 810 - w},
        {10, 800, 3, 10},
        {10, 800, -1, 10},
        {0, -5, 1, -2 - w / 2}, // truncation toward zero, also for a negative width
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextLeftByAlignment(*painter, c.left, c.boxWidth, text, c.code), c.expected) << c.code;
    // A narrow box: right alignment puts the text's left edge before the box.
    EXPECT_LT(GetTextLeftByAlignment(*painter, 0, w / 2, text, 2), 0);
}

TEST_F(Canvas, VerticalAlignment)
{
    const int h = painter->fontMetrics().height();
    ASSERT_GT(h, 20);
    struct Case
    {
        int code, expected;
    };
    const Case cases[] = {{1, 100 + 150 - h / 2}, {4, 100 + 301 - h}, {0, 100}, {2, 100}, {3, 100}, {9, 100}};
    for (const Case& c : cases) {
        const int boxHeight = c.code == 4 ? 301 : 300;
        EXPECT_EQ(GetTextTopByAlignment(*painter, 100, boxHeight, u("氏名"), c.code), c.expected) << c.code;
    }
}

TEST_F(Canvas, CutTextKeepsLongestFittingPrefix)
{
    const QString text = u("ユーザーＩＤ abcdefg 山田");
    for (int n = 0; n <= text.size(); ++n) {
        const int limit = width(text.left(n));
        QString result = u("old");
        CutTextToWidth(*painter, limit, text, result);
        EXPECT_TRUE(text.startsWith(result));
        EXPECT_LE(width(result), limit);
        if (result.size() < text.size()) {
            EXPECT_GT(width(text.left(result.size() + 1)), limit) << n;
        }
    }

    QString result;
    CutTextToWidth(*painter, 0, text, result);
    EXPECT_EQ(result, QString());
    CutTextToWidth(*painter, -10, text, result);
    EXPECT_EQ(result, QString());
    CutTextToWidth(*painter, 100000, text, result);
    EXPECT_EQ(result, text);
    CutTextToWidth(*painter, 100, QString(), result);
    EXPECT_EQ(result, QString());
}

// The search cuts where measuring every prefix from the longest down cuts, at every width from
// below nothing to beyond everything: plain and mixed texts, surrogate pairs (also a lone
// half), and a kerned pair whose longer prefix is narrower than the shorter.
TEST(FittingPrefix, CutsWhereCuttingOneByOneCuts)
{
    const QString texts[] = {
        QString(),
        u("a"),
        u("ユーザーＩＤ abcdefg 山田"),
        u("\U00020B9F\U00020B9Fa\U00020B9F"),
        u("ab\U00020B9F"),
        QString(QChar(0xD842)) + u("x") + QChar(0xDFB7) + u("\U00020B9F"), // lone halves
        u("xxA~A~yyyA~"),
        u("AAAAAAAAAAAAAAAAAAAAAAAAAAAAA~b"), // fits again past the look-ahead's start
        QString(300, QLatin1Char('m')) + u("表") + QString(300, QLatin1Char('A')) + u("~"),
    };
    for (const QString& text : texts) {
        for (int width = -1; width <= SyntheticWidth(text) + 1; ++width) {
            ASSERT_EQ(FittingPrefixLength(text, width, SyntheticWidth),
                      CutOneByOne(text, width, SyntheticWidth))
                << text.left(40).toStdString() << " width " << width;
        }
    }
}

// A name of 100,000 characters (a CSV import sets no limit) is cut with a few dozen
// measurements, not one per character taken off.
TEST(FittingPrefix, MeasuresALongTextALogarithmicNumberOfTimes)
{
    const QString text = QString(50000, QChar(0x5C71)) + QString(50000, QLatin1Char('a'));
    for (const int width : {0, 3, 3000, 149999, 150001, 200000, 250000}) {
        int measurements = 0;
        const qsizetype length = FittingPrefixLength(text, width, [&](const QString& prefix) {
            ++measurements;
            return SyntheticWidth(prefix);
        });
        EXPECT_EQ(length, width >= 250000  ? text.size()
                          : width < 150000 ? width / 3
                                           : 50000 + (width - 150000) / 2)
            << width;
        EXPECT_LE(measurements, 4 * std::log2(text.size())) << width;
    }
}

// With a real font the cut is the one-by-one cut, and a long text is cut at a fitting length.
TEST_F(Canvas, CutTextCutsWhereCuttingOneByOneCuts)
{
    const auto measure = [&](const QString& prefix) { return width(prefix); };
    const QString texts[] = {u("ユーザーＩＤ abcdefg 山田"), u("𠮷野家 Tokyo 𠮷"), u("AVAVA Ta Wo fi ffi"),
                             QString()};
    for (const QString& text : texts) {
        QList<int> widths{-1, 0, 1, 100000};
        for (qsizetype n = 1; n <= text.size(); ++n)
            widths << width(text.left(n)) - 1 << width(text.left(n));
        for (const int limit : widths) {
            QString result = u("old");
            CutTextToWidth(*painter, limit, text, result);
            EXPECT_EQ(result, text.left(CutOneByOne(text, limit, measure)))
                << text.toStdString() << " " << limit;
        }
    }

    const QString name = QString(20000, QChar(0x5C71)) + u("𠮷") + QString(80000, QLatin1Char('a'));
    for (const int limit : {500, width(name.left(20000)) + 1, width(name.left(20002)) + 1}) {
        QString result;
        CutTextToWidth(*painter, limit, name, result);
        ASSERT_TRUE(name.startsWith(result));
        EXPECT_LE(width(result), limit);
        EXPECT_GT(width(name.left(result.size() + (result.size() == 20000 ? 2 : 1))), limit);
    }
}

TEST_F(Canvas, CutTextNeverSplitsASurrogatePair)
{
    const QString text = u("ab\U00020B9F"); // a kanji outside the basic plane
    ASSERT_EQ(text.size(), 4);
    QString result;
    CutTextToWidth(*painter, width(u("ab")), text, result);
    EXPECT_EQ(result, u("ab"));
}

TEST_F(Canvas, ShrinkFontUntilTextFits)
{
    const QString text = u("グループ名がとても長い場合");
    QFont font = painter->font();
    font.setPointSize(40);
    painter->setFont(font);
    const int limit = width(text) / 3;

    ShrinkFontToWidth(*painter, limit, text);
    const int size = painter->font().pointSize();
    EXPECT_LT(size, 40);
    EXPECT_GE(size, 1);
    EXPECT_LE(width(text), limit);
    font.setPointSize(size + 1);
    EXPECT_GT(QFontMetrics(font, &image).horizontalAdvance(text), limit); // one point more would not fit
}

TEST_F(Canvas, ShrinkFontStopsAtOnePoint)
{
    const QString text = u("入りきらない");
    ShrinkFontToWidth(*painter, 0, text);
    EXPECT_EQ(painter->font().pointSize(), 1);
    EXPECT_GT(width(text), 0); // still too wide, and left so

    QFont font = painter->font();
    font.setPointSize(12);
    painter->setFont(font);
    ShrinkFontToWidth(*painter, width(text), text); // already fits
    EXPECT_EQ(painter->font().pointSize(), 12);
}

} // namespace
