// The administrator settings page and its password dialog, inside the window the station opens:
// changes reach the settings at once and the data file when the window closes; the password
// dialog's checks; logos from real picture files (PNG, JPEG, bitmap accepted by extension in any
// letter case, GIF refused with the old logo kept); deleting the logo; the background colour
// through the colour dialog; the normalisation of the settings the page does not show.
#include "TestGuards.h"
#include "admin/TabSheetAdminConfig.h"
#include "station_admin_fixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <cerrno>
#include <unistd.h>

using namespace StationAdminTest;

namespace {

// A 1x1 GIF, written byte for byte (Qt reads GIF but does not write it).
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");

class AdminConfigTest : public StationAdminFixture
{
protected:
    TTabSheetAdminConfig* Page() { return FormConfig->TabSheetAdminConfig; }
    QString LogoFile() const { return SaveDir() + QStringLiteral("logo.png"); }

    // A picture file of the given size and format in the test's folder.
    QString MakePicture(const QString& name, const QSize& size, const char* format, const QColor& colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = FPictures.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << path.toStdString();
        return path;
    }

    // Opens the window on the settings page, runs body there and closes the window.
    void OnSettingsPage(const std::function<void()>& body, const QString& password = QString())
    {
        ASSERT_TRUE(OpenAdmin(
            [&] {
                ClickMenu(FormConfig->ImgBtnMenuConfigAdmin);
                body();
                ClickClose();
            },
            password));
    }

    QTemporaryDir FPictures;
};

TEST_F(AdminConfigTest, ChangesReachTheSettingsAtOnceAndTheDataFileAfterClosing)
{
    StartStation();
    QString passwordAfterDialog;
    OnSettingsPage([&] {
        const TThConfigInfo* config = Recorder().ThConfigInfo();
        QTest::mouseClick(Page()->ChkBUseAutoInputEtcData, Qt::LeftButton);
        EXPECT_EQ(config->UseAutoInputEtcData(), Page()->ChkBUseAutoInputEtcData->isChecked());

        // The colour button works only while the background box is ticked.
        EXPECT_FALSE(Page()->ImgBtnChageAppBGColor->isEnabled());
        QTest::mouseClick(Page()->ChkBUseAppBGColor, Qt::LeftButton);
        EXPECT_TRUE(config->UseAppBGColorFlg());
        EXPECT_TRUE(Page()->ImgBtnChageAppBGColor->isEnabled());
        Seam().QueueColors({QColor(0x12, 0x34, 0x56)});
        QTest::mouseClick(Page()->ImgBtnChageAppBGColor, Qt::LeftButton);
        EXPECT_EQ(config->AppBGColor(), 0x563412); // stored as 0x00BBGGRR
        EXPECT_EQ(Page()->ShapeAppBGColor->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
        // The label on the dark swatch is drawn in the light contrast colour.
        EXPECT_GT(Page()->lblAppBGColor->palette().color(QPalette::WindowText).lightness(), 200);
        // Cancelling the colour dialog changes nothing.
        QTest::mouseClick(Page()->ImgBtnChageAppBGColor, Qt::LeftButton);
        EXPECT_EQ(config->AppBGColor(), 0x563412);

        // Lock and password are independent of each other.
        QTest::mouseClick(Page()->ChkBUseAdminPassword, Qt::LeftButton);
        EXPECT_TRUE(config->UseAdminPasswordFlg());
        EXPECT_TRUE(config->AdminPassword().isEmpty());
        OnModal<TFormEditAdminPassword>([](TFormEditAdminPassword* dialog) {
            QTest::keyClicks(dialog->EditPassword1, QStringLiteral("pass1"));
            QTest::keyClicks(dialog->EditPassword2, QStringLiteral("pass1"));
            QTest::mouseClick(dialog->ImgBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(Page()->ImgBtnAdminPassword, Qt::LeftButton);
        passwordAfterDialog = config->AdminPassword();
        EXPECT_EQ(Page()->EditAdminPassword->text(), QStringLiteral("pass1"));
        EXPECT_TRUE(Page()->ChkBUseAdminPassword->isChecked());
    });
    EXPECT_EQ(passwordAfterDialog, QStringLiteral("pass1"));
    const auto stored = LoadBack(DataFile());
    EXPECT_TRUE(stored->ThConfigInfo()->UseAdminPasswordFlg());
    EXPECT_EQ(stored->ThConfigInfo()->AdminPassword(), QStringLiteral("pass1"));
    EXPECT_TRUE(stored->ThConfigInfo()->UseAppBGColorFlg());
    EXPECT_EQ(stored->ThConfigInfo()->AppBGColor(), 0x563412);
}

TEST_F(AdminConfigTest, PasswordDialogChecksBothEntries)
{
    // A password is kept in the data file only with the lock on.
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("old"));
    });
    StartStation();
    struct Case
    {
        const char* name;
        QString first, second; // typed over what the dialog starts with; null: left as it is
        bool clearFirst;
        QStringList messages;
        bool ok; // closes with OK after the messages
        QString stored;
    };
    const QString empty = QStringLiteral("パスワードを入力してください");
    const QString differ = QStringLiteral("パスワードとパスワード確認に入力された内容が異なります");
    const Case cases[] = {
        {"OK at once keeps the password", QString(), QString(), false, {}, true, QStringLiteral("old")},
        {"empty first entry", QString(), QString(), true, {empty}, false, QStringLiteral("old")},
        {"different entries",
         QStringLiteral("abc"),
         QStringLiteral("abd"),
         true,
         {differ},
         false,
         QStringLiteral("old")},
        {"a character the data file cannot hold",
         QString::fromUtf16(u"\U00020BB7"),
         QString::fromUtf16(u"\U00020BB7"),
         true,
         {QStringLiteral("パスワードに使用できない文字が含まれています")},
         false,
         QStringLiteral("old")},
        {"cancel after typing",
         QStringLiteral("new"),
         QStringLiteral("new"),
         true,
         {},
         false,
         QStringLiteral("old")},
        {"a new password",
         QStringLiteral("新しい"),
         QStringLiteral("新しい"),
         true,
         {},
         true,
         QStringLiteral("新しい")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString current = Recorder().ThConfigInfo()->AdminPassword();
        OnSettingsPage(
            [&] {
                Seam().Clear();
                bool stayedOpen = false;
                OnModal<TFormEditAdminPassword>([&](TFormEditAdminPassword* dialog) {
                    EXPECT_EQ(dialog->EditPassword1->text(), Recorder().ThConfigInfo()->AdminPassword());
                    EXPECT_EQ(dialog->EditPassword2->text(), Recorder().ThConfigInfo()->AdminPassword());
                    EXPECT_EQ(dialog->EditPassword1->echoMode(), QLineEdit::Password);
                    if (c.clearFirst) {
                        dialog->EditPassword1->clear();
                        dialog->EditPassword2->clear();
                    }
                    // Typed as an input method hands text over (QTest types ASCII only).
                    if (!c.first.isNull())
                        dialog->EditPassword1->insert(c.first);
                    if (!c.second.isNull())
                        dialog->EditPassword2->insert(c.second);
                    if (c.ok || !c.messages.isEmpty())
                        QTest::mouseClick(dialog->ImgBtnOK, Qt::LeftButton);
                    stayedOpen = dialog->isVisible();
                    if (stayedOpen)
                        QTest::mouseClick(dialog->ImgBtnCancel, Qt::LeftButton);
                });
                QTest::mouseClick(Page()->ImgBtnAdminPassword, Qt::LeftButton);
                EXPECT_EQ(stayedOpen, !c.ok);
                EXPECT_EQ(Seam().MessageTexts(), c.messages);
                EXPECT_EQ(Recorder().ThConfigInfo()->AdminPassword(), c.stored);
                EXPECT_EQ(Page()->EditAdminPassword->text(), c.stored);
            },
            current);
    }
}

TEST_F(AdminConfigTest, LogoFromRealPictureFilesAndGifRefused)
{
    StartStation();
    const QString png = MakePicture(QStringLiteral("logo.PNG"), QSize(40, 30), "png", Qt::red);
    const QString jpeg = MakePicture(QStringLiteral("photo.Jpg"), QSize(64, 48), "jpeg", Qt::blue);
    const QString jpeg2 = MakePicture(QStringLiteral("photo2.jpeg"), QSize(20, 20), "jpeg", Qt::green);
    const QString bmp = MakePicture(QStringLiteral("sign.bmp"), QSize(300, 100), "bmp", Qt::yellow);
    const QString gif = FPictures.filePath(QStringLiteral("anim.gif"));
    ASSERT_TRUE(WriteBytes(gif, kGif));
    QFile::copy(png, FPictures.filePath(QStringLiteral("notes.txt")));
    // A photograph taken with the camera held upright: stored lying, turned by its EXIF.
    QImage lying(64, 32, QImage::Format_RGB32);
    lying.fill(Qt::magenta);
    const QString upright = FPictures.filePath(QStringLiteral("upright.jpg"));
    ASSERT_TRUE(WriteBytes(upright, JpegWithOrientation(lying, 6)));
    const QString broken = FPictures.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(WriteBytes(broken, QByteArray("\xFF\xD8\xFF not a photograph")));

    struct Case
    {
        QString file;
        QSize size; // of the logo file afterwards
        QColor colour;
        QString error; // empty: accepted
    };
    const Case cases[] = {
        {png, QSize(40, 30), Qt::red, {}},
        {jpeg, QSize(64, 48), Qt::blue, {}},
        {jpeg2, QSize(20, 20), Qt::green, {}},
        {bmp, QSize(300, 100), Qt::yellow, {}},
        // Refused: the logo of the case before stays.
        {gif, QSize(300, 100), Qt::yellow, QStringLiteral("非対応のファイルです")},
        {FPictures.filePath(QStringLiteral("notes.txt")), QSize(300, 100), Qt::yellow,
         QStringLiteral("非対応のファイルです")},
        {upright, QSize(32, 64), Qt::magenta, {}},
        {broken, QSize(32, 64), Qt::magenta,
         QStringLiteral("画像を読み込めませんでした: %1 (画像のデータが壊れています)").arg(broken)},
    };
    OnSettingsPage([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            Seam().Clear();
            Seam().QueueFiles({c.file});
            QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
            if (c.error.isEmpty()) {
                EXPECT_TRUE(Seam().MessageTexts().isEmpty());
            } else {
                ASSERT_EQ(Seam().Messages().size(), 1);
                EXPECT_EQ(Seam().Messages()[0].kind, TMessageKind::Error);
                EXPECT_EQ(Seam().Messages()[0].text, c.error);
            }
            // The logo file is a PNG of the picture's own size, whatever it was made from.
            QImageReader reader(LogoFile());
            EXPECT_EQ(reader.format(), QByteArray("png"));
            const QImage logo = reader.read();
            EXPECT_EQ(logo.size(), c.size);
            const QColor centre = logo.pixelColor(logo.width() / 2, logo.height() / 2);
            EXPECT_NEAR(centre.red(), c.colour.red(), 8);
            EXPECT_NEAR(centre.green(), c.colour.green(), 8);
            EXPECT_NEAR(centre.blue(), c.colour.blue(), 8);
            // The preview shows it, scaled into its 150 x 150 square.
            EXPECT_TRUE(Page()->HasLogoPicture());
            const QSize shown = Page()->ImgLogo->pixmap().size();
            EXPECT_LE(shown.width(), 150);
            EXPECT_LE(shown.height(), 150);
        }
        // Loading a logo does not tick the logo box.
        EXPECT_FALSE(Page()->ChkBUseLogo->isChecked());
        // The picture dialog offers the four kinds of file, each named in Japanese.
        ASSERT_FALSE(Seam().FileDialogs().isEmpty());
        EXPECT_EQ(Seam().FileDialogs().last().filter,
                  QStringLiteral("対応ファイル (*.png *.jpg *.jpeg *.bmp);;PNG イメージファイル (*.png);;"
                                 "JPEG イメージファイル (*.jpg *.jpeg);;ビットマップ (*.bmp)"));
    });
}

// The station shows centred on the screen; the logo's layout makes it wider or narrower when the
// administrator window closes, and it stays centred either way.
TEST_F(AdminConfigTest, TheStationStaysCentredWhenTheLogoSettingChangesItsWidth)
{
    StartStation();
    FormMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    const QPoint screenMiddle = FormMain->screen()->availableGeometry().center();
    auto offCentre = [&] { return (FormMain->frameGeometry().center() - screenMiddle).manhattanLength(); };
    EXPECT_LE(offCentre(), 2) << "centred when it first shows";
    const QString logo = MakePicture(QStringLiteral("logo.png"), QSize(40, 20), "png", Qt::blue);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "logo on" : "logo off");
        OnSettingsPage([&] {
            if (on) {
                Seam().QueueFiles({logo});
                QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
            }
            Page()->ChkBUseLogo->setChecked(on);
        });
        EXPECT_EQ(FormMain->width(), on ? 878 : 677);
        EXPECT_LE(offCentre(), 2) << FormMain->x() << "," << FormMain->y();
    }
}

TEST_F(AdminConfigTest, DeletingTheLogoAsksOnlyWhenThereIsOne)
{
    StartStation();
    const QString png = MakePicture(QStringLiteral("logo.png"), QSize(10, 10), "png", Qt::red);
    OnSettingsPage([&] {
        // Nothing to delete: no question.
        QTest::mouseClick(Page()->ImgBtnDelLogo, Qt::LeftButton);
        EXPECT_TRUE(Seam().MessageTexts().isEmpty());

        Seam().QueueFiles({png});
        QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(LogoFile()));
        Seam().QueueAnswers({false, true});
        QTest::mouseClick(Page()->ImgBtnDelLogo, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(LogoFile()));
        QTest::mouseClick(Page()->ImgBtnDelLogo, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(LogoFile()));
        EXPECT_FALSE(Page()->HasLogoPicture());
        EXPECT_EQ(Seam().MessageTexts(), (QStringList{QStringLiteral("ロゴを削除してよろしいですか？"),
                                                      QStringLiteral("ロゴを削除してよろしいですか？")}));
    });
}

// The logo is written whole or not at all: a write that fails half-way (the disk is full)
// keeps the old logo byte for byte, and the error is shown.
TEST_F(AdminConfigTest, AFailedLogoWriteKeepsTheOldLogo)
{
    StartStation();
    const QString small = MakePicture(QStringLiteral("small.png"), QSize(10, 10), "png", Qt::red);
    // Noise does not compress: a PNG of some hundred kilobytes.
    QImage noise(400, 400, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    const QString big = FPictures.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(noise.save(big, "png"));
    // The logo as the program writes it: the picture read back and written again.
    QBuffer written;
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImageReader(big).read().save(&written, "PNG"));
    OnSettingsPage([&] {
        Seam().QueueFiles({small});
        QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
        const QByteArray before = ReadBytes(LogoFile());
        ASSERT_FALSE(before.isEmpty());
        // Full half-way, and full at the last byte, which is still in the file's buffer when
        // the picture is done.
        for (const qint64 limit : {qint64(16 * 1024), written.size() - 1}) {
            SCOPED_TRACE(limit);
            Seam().Clear();
            Seam().QueueFiles({big});
            {
                FileSizeLimitGuard full(static_cast<rlim_t>(limit));
                ASSERT_TRUE(full.Ok());
                QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
            }
            ASSERT_EQ(Seam().Messages().size(), 1);
            EXPECT_EQ(Seam().Messages()[0].kind, TMessageKind::Error);
            EXPECT_EQ(
                Seam().Messages()[0].text,
                QStringLiteral("ロゴを保存できませんでした: %1 (ファイルが大きすぎます)").arg(LogoFile()))
                << Seam().Messages()[0].text.toStdString();
            EXPECT_EQ(ReadBytes(LogoFile()), before);
            // No half-written file is left beside it.
            EXPECT_EQ(QDir(SaveDir()).entryList({QStringLiteral("logo*")}, QDir::Files),
                      QStringList{QStringLiteral("logo.png")});
            EXPECT_EQ(Page()->ImgLogo->pixmap().size(), QSize(150, 150));
        }
        // With room the same picture is the logo.
        Seam().Clear();
        Seam().QueueFiles({big});
        QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
        EXPECT_TRUE(Seam().Messages().isEmpty());
        EXPECT_EQ(ReadBytes(LogoFile()), written.data());
    });
}

// The logo's folder shared (everyone may write, sticky bit set) and another user's link planted
// as the logo file: the logo is not written through it, and the box says why.
TEST_F(AdminConfigTest, TheLogoIsNotWrittenThroughAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root to be made";
    StartStation();
    const QString small = MakePicture(QStringLiteral("small.png"), QSize(10, 10), "png", Qt::red);
    const QString theirs = FPictures.filePath(QStringLiteral("theirs.png"));
    ASSERT_TRUE(PlantOtherUsersLink(LogoFile(), theirs, "their own"));
    OnSettingsPage([&] {
        Seam().Clear();
        Seam().QueueFiles({small});
        QTest::mouseClick(Page()->ImgBtnLoadLogo, Qt::LeftButton);
        EXPECT_EQ(Seam().MessageTexts(),
                  QStringList{QStringLiteral("ロゴを保存できませんでした: ") + LogoFile() +
                              QStringLiteral(" (") + QStringLiteral("アクセスが拒否されました") +
                              QStringLiteral(")")});
    });
    EXPECT_EQ(ReadBytes(theirs), QByteArray("their own"));
    EXPECT_EQ(QFileInfo(LogoFile()).symLinkTarget(), theirs);
}

TEST_F(AdminConfigTest, UnseenSettingsAreNormalisedOnAnyChange)
{
    struct Case
    {
        int unit, unitAfter;
        int day, dayAfter;
    };
    for (const Case c : {Case{7, 15, 31, 0}, Case{30, 30, 30, 30}, Case{5, 5, 0, 0}, Case{0, 15, 1, 1}}) {
        SCOPED_TRACE(c.unit);
        WriteDataFile([c](TThTimeRecorder& r) {
            r.ThConfigInfo()->SetWorkTimeRoundUnitMinutes(c.unit);
            r.ThConfigInfo()->SetWorkTimeClosingDay(thWorkTimeClosingDay(c.day));
        });
        StartStation();
        OnSettingsPage([&] {
            // Opening changes nothing by itself.
            EXPECT_EQ(Recorder().ThConfigInfo()->WorkTimeRoundUnitMinutes(), c.unit);
            QTest::mouseClick(Page()->ChkBUseAutoInputEtcData, Qt::LeftButton);
            EXPECT_EQ(Recorder().ThConfigInfo()->WorkTimeRoundUnitMinutes(), c.unitAfter);
            EXPECT_EQ(int(Recorder().ThConfigInfo()->WorkTimeClosingDay()), c.dayAfter);
        });
        DestroyStationForms();
    }
}

} // namespace
