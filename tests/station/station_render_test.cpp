// Pictures of the station in both layouts, rendered offscreen into the build folder
// (build/tests/station/station_plain.png, station_logo.png), with checks that the clock strips
// and the Japanese message are really drawn: pixels in their areas, and no glyph of the
// message falling back to the font's "missing glyph" box.
#include "station_fixture.h"

#include <QFileInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>

using namespace StationTest;

namespace {

// Pixels inside rect that differ between two renderings of the same window.
int ChangedPixels(const QImage& a, const QImage& b, const QRect& rect)
{
    int changed = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
    return changed;
}

// Pixels inside rect close to the colour c.
int PixelsNear(const QImage& image, const QRect& rect, const QColor& c)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    }
    return n;
}

class StationRenderTest : public StationFixture
{
protected:
    QImage Grab() { return FormMain->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The clock strips are drawn: the window looks different where they are than without them.
    void ExpectStripsDrawn(const QImage& shot)
    {
        FormMain->ImgDate->hide();
        FormMain->ImgTime->hide();
        const QImage without = Grab();
        FormMain->ImgDate->show();
        FormMain->ImgTime->show();
        EXPECT_GT(ChangedPixels(shot, without, FormMain->ImgDate->geometry()), 300);
        EXPECT_GT(ChangedPixels(shot, without, FormMain->ImgTime->geometry()), 1000);
    }

    void ExpectMessageDrawn(const QImage& shot)
    {
        const QRect area = FormMain->PanelMsgArea->geometry();
        EXPECT_GT(PixelsNear(shot, area, Qt::white), 150) << "no white message text in the message area";
        // Every glyph of the message resolves to a real glyph of some installed font.
        QTextLayout layout(FormMain->MessageText().replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                           FormMain->MemoMessage->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 index : run.glyphIndexes()) {
                EXPECT_NE(index, 0u) << "missing glyph in font " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        EXPECT_GE(glyphs, 12);
    }

    QString Output(const char* name) const
    {
        return QStringLiteral(TALLYPORT_BINARY_DIR "/tests/station/") + QString::fromLatin1(name);
    }
};

TEST_F(StationRenderTest, BothLayoutsRenderToPng)
{
    StartStation();
    AddUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("012E3F00A00B0CFF"));
    PutCard(QStringLiteral("012E3F00A00B0CFF"));
    FormMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    ClockTick();
    ReaderTick();
    ASSERT_EQ(FormMain->MessageText(), QStringLiteral("山田太郎様\r\n入室処理を行いました"));

    const QImage plain = Grab();
    ASSERT_TRUE(plain.save(Output("station_plain.png"), "PNG"));
    EXPECT_EQ(plain.size(), QSize(677, 604));
    ExpectStripsDrawn(plain);
    ExpectMessageDrawn(plain);

    // The logo layout: a logo file in the data folder and the setting on.
    QImage logo(400, 300, QImage::Format_ARGB32);
    logo.fill(QColor(250, 250, 250));
    {
        QPainter p(&logo);
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRect(50, 25, 300, 250));
    }
    ASSERT_TRUE(logo.save(FormMain->GetLogoImgFilePath(), "PNG"));
    Recorder().ThConfigInfo()->SetUseLogoFlg(true);
    FormMain->UpdateLayout();
    ClockTick();
    const QImage withLogo = Grab();
    ASSERT_TRUE(withLogo.save(Output("station_logo.png"), "PNG"));
    EXPECT_EQ(withLogo.size(), QSize(878, 604));
    ExpectStripsDrawn(withLogo);
    ExpectMessageDrawn(withLogo);
    EXPECT_GT(PixelsNear(withLogo, FormMain->ImgLogo->geometry(), QColor(220, 40, 40)), 5000);
}

} // namespace
