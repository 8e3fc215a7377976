// The lists' painted header, checked on grabbed pixels: flat grey cells, black captions, and the
// one-pixel caption shift of the pressed column only while the left button is held.
#include "admin/ListHeaderView.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ListHeaderViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FModel.setColumnCount(3);
        FModel.setHorizontalHeaderLabels(
            {QStringLiteral("ユーザーID"), QStringLiteral("氏名"), QStringLiteral("グループ")});
        FHeader = new TListHeaderView(&FView);
        FView.setHorizontalHeader(FHeader);
        FView.setModel(&FModel);
        FView.resize(400, 200);
        for (int i = 0; i < 3; ++i)
            FHeader->resizeSection(i, kWidths[i]);
        FView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView));
    }

    QImage Grab() { return FHeader->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Left edge of column i in the viewport.
    int Left(int i) const { return FHeader->sectionViewportPosition(i); }

    // The caption's ink (pixels that are not the cell grey) inside column i's cell.
    static QRect Ink(const QImage& image, int left, int width)
    {
        QRect ink;
        for (int y = 1; y < image.height() - 2; ++y)
            for (int x = left + 1; x < left + width - 2; ++x)
                if (image.pixel(x, y) != TListHeaderView::CellColor().rgb())
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }

    static QImage Column(const QImage& image, int left, int width)
    {
        return image.copy(left, 0, width, image.height());
    }

    static constexpr int kWidths[3] = {110, 90, 120};
    QStandardItemModel FModel;
    QTableView FView;
    TListHeaderView* FHeader = nullptr;
};

TEST_F(ListHeaderViewTest, CellsAreFlatGreyWithBlackCaptionsAndTheRestIsGreyToo)
{
    const QImage image = Grab();
    const QRgb grey = qRgb(0xDD, 0xDD, 0xDD);
    const int h = image.height();
    ASSERT_GT(h, 20);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int left = Left(i);
        // The cell spans x+1 .. x+w-3 and y 1 .. h-3; its corners are grey.
        EXPECT_EQ(image.pixel(left + 1, 1), grey);
        EXPECT_EQ(image.pixel(left + kWidths[i] - 3, h - 3), grey);
        EXPECT_EQ(image.pixel(left + 2, h / 2), grey); // inside the left margin
        const QRect ink = Ink(image, left, kWidths[i]);
        ASSERT_FALSE(ink.isEmpty());
        // Left aligned, 4 pixels in (the first glyph's own side bearing aside).
        EXPECT_GE(ink.left(), left + 1 + 4);
        EXPECT_LE(ink.left(), left + 1 + 4 + 3);
        // Captions are black: the darkest ink pixel is black.
        int darkest = 255;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        EXPECT_LT(darkest, 40);
    }
    // Right of the last column the header is grey as well.
    const int end = Left(2) + kWidths[2];
    EXPECT_EQ(image.pixel(end + 1, h / 2), grey);
    EXPECT_EQ(image.pixel(image.width() - 1, h / 2), grey);
}

TEST_F(ListHeaderViewTest, OnlyThePressedColumnsCaptionShiftsWhileTheButtonIsHeld)
{
    const QImage released = Grab();
    const QPoint onMiddle(Left(1) + kWidths[1] / 2, released.height() / 2);
    QTest::mousePress(FHeader->viewport(), Qt::LeftButton, {}, onMiddle);
    EXPECT_TRUE(FHeader->Pressed());
    EXPECT_EQ(FHeader->PressedColumn(), 1);
    const QImage pressed = Grab();
    QTest::mouseRelease(FHeader->viewport(), Qt::LeftButton, {}, onMiddle);
    EXPECT_FALSE(FHeader->Pressed());
    const QImage after = Grab();

    EXPECT_EQ(Ink(pressed, Left(1), kWidths[1]), Ink(released, Left(1), kWidths[1]).translated(1, 1));
    for (int i : {0, 2})
        EXPECT_EQ(Column(pressed, Left(i), kWidths[i]), Column(released, Left(i), kWidths[i])) << i;
    EXPECT_EQ(Ink(after, Left(1), kWidths[1]), Ink(released, Left(1), kWidths[1]));
}

TEST_F(ListHeaderViewTest, APressBeyondTheLastColumnShiftsNothing)
{
    const QImage released = Grab();
    const QPoint beyond(Left(2) + kWidths[2] + 20, released.height() / 2);
    QTest::mousePress(FHeader->viewport(), Qt::LeftButton, {}, beyond);
    EXPECT_TRUE(FHeader->Pressed());
    EXPECT_EQ(FHeader->PressedColumn(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ink(Grab(), Left(i), kWidths[i]), Ink(released, Left(i), kWidths[i])) << i;
    QTest::mouseRelease(FHeader->viewport(), Qt::LeftButton, {}, beyond);
}

} // namespace
