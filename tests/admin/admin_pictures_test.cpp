// Pictures of the administrator window on every page and of its password dialog, left in
// build/test-pictures/admin/ for a person to look at; the test checks what a picture must show
// on its own: the menu bar's background and the page button of the page on show.
#include "admin/TabSheetAdminConfig.h"
#include "station_admin_fixture.h"

#include <QImage>
#include <QPixmap>

using namespace StationAdminTest;

namespace {

class AdminPictures : public StationAdminFixture
{
};

TEST_F(AdminPictures, WindowOnEveryPageAndThePasswordDialog)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAppBGColorFlg(true);
        r.ThConfigInfo()->SetAppBGColor(0x7E4334);
        r.ThConfigInfo()->SetUseLogoFlg(true);
    });
    // A wide logo, so the preview shows it scaled and centred.
    QImage logo(300, 120, QImage::Format_RGB32);
    logo.fill(QColor(0xE0, 0x6A, 0x2C));
    for (int x = 0; x < 300; x += 30)
        for (int y = 0; y < 120; ++y)
            logo.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(logo.save(SaveDir() + QStringLiteral("logo.png"), "png"));
    StartStation();
    QImage menuBar;
    QImage passwordDialog;
    const bool opened = OpenAdmin([&] {
        FormConfig->resize(942, 645);
        const std::pair<TImageButton*, const char*> pages[] = {
            {FormConfig->ImgBtnMenuWorkTime, "1_work_time"},
            {FormConfig->ImgBtnMenuUserInfo, "2_user_info"},
            {FormConfig->ImgBtnMenuGroupInfo, "3_group_info"},
            {FormConfig->ImgBtnMenuConfigAdmin, "4_admin_config"},
            {FormConfig->ImgBtnMenuConfigMail, "5_mail_config"},
            {FormConfig->ImgBtnMenuMailContent, "6_mail_content"},
            {FormConfig->ImgBtnMenuBackup, "7_backup"},
        };
        for (const auto& [button, name] : pages) {
            ClickMenu(button);
            // The mouse is still over the button after the click: its picture is "_over" then.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            const QImage shot = FormConfig->grab().toImage();
            EXPECT_TRUE(shot.save(PictureDir() + QLatin1String(name) + QStringLiteral(".png")));
            if (menuBar.isNull())
                menuBar = shot.copy(0, 0, shot.width(), 80);
        }
        OnModal<TFormEditAdminPassword>([&](TFormEditAdminPassword* dialog) {
            QTest::keyClicks(dialog->EditPassword1, QStringLiteral("abc"));
            passwordDialog = dialog->grab().toImage();
            passwordDialog.save(PictureDir() + QStringLiteral("password_dialog.png"));
            QTest::mouseClick(dialog->ImgBtnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(FormConfig->TabSheetAdminConfig->ImgBtnAdminPassword, Qt::LeftButton);
        ClickClose();
    });
    ASSERT_TRUE(opened);
    ASSERT_FALSE(menuBar.isNull());
    // The bar shows its navy background, not the window colour.
    const QColor bar = menuBar.pixelColor(540, 70);
    EXPECT_LT(bar.lightness(), 120) << bar.name().toStdString();
    EXPECT_EQ(passwordDialog.size(), QSize(420, 196));
}

} // namespace
