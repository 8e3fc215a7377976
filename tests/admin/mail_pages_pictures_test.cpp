// Pictures of the mail server page with every switch on and of the mail content page with a
// Japanese template, drawn with the program's own button pictures and left in
// build/test-pictures/admin/ for a person to look at. The test checks what a picture must show
// on its own: the test-mail button's picture and the preview's replaced keyword.
#include "AdminTestSupport.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"
#include "widgets/ImageButton.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace AdminTest;

namespace {

QString pictureDir()
{
    const QString dir = QStringLiteral(TALLYPORT_BINARY_DIR "/test-pictures/admin/");
    QDir().mkpath(dir);
    return dir;
}

TEST(MailPagesPictures, EverySwitchOnAndAJapaneseTemplate)
{
    DataHome home;
    ASSERT_TRUE(home.Ok());
    ImageFolderGuard images(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/"));
    DialogGuard dialogs;
    auto recorder = NewRecorder(QStringLiteral("【#IO#】#NAME#"), QStringLiteral("#NAME#さん\r\n"));
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetUseSendMailFlg(true);
    config.SetSmtpServer(QStringLiteral("smtp.example.jp"));
    config.SetSmtpPortNo(587);
    config.SetSmtpUseSSLFlg(true);
    config.SetSmtpSenderMailAddress(QStringLiteral("office@example.jp"));
    config.SetSmtpSenderName(QStringLiteral("事務室"));
    config.SetUseSMTPAuthFlg(true);
    config.SetSmtpAccount(QStringLiteral("office"));
    config.SetSmtpPassword(QStringLiteral("secret"));
    config.SetUsePopBeforeSmtpFlg(true);
    config.SetPop3Server(QStringLiteral("pop.example.jp"));
    config.SetPop3Account(QStringLiteral("office"));
    config.SetPop3Password(QStringLiteral("secret"));
    config.SetSendRetryMailFlg(true);
    config.SetSendRetryLimitCount(3);
    config.SetMailSubject(QStringLiteral("【#IO#】#NAME#さん"));
    config.SetMailContent(
        QStringLiteral("#NAME#さんが#DATE#(#WEEK#) #TIME#に#IO#しました。\r\nグループ：#GROUP#\r\nID：#ID#"));

    TFormConfig form;
    QImage mailConfig;
    QImage mailContent;
    QString preview;
    QImage button;
    RunInAdminWindow(form, *recorder, [&] {
        form.resize(942, 645);
        form.PCConfig->setCurrentWidget(form.TabSheetMailConfig);
        mailConfig = form.grab().toImage();
        button = form.TabSheetMailConfig->ImgBtnSendTestMail->pixmap().toImage();
        form.PCConfig->setCurrentWidget(form.TabSheetMailContent);
        mailContent = form.grab().toImage();
        preview = form.TabSheetMailContent->MemoMailContentPreview->toPlainText();
    });
    EXPECT_TRUE(mailConfig.save(pictureDir() + QStringLiteral("mail_config_all_on.png")));
    EXPECT_TRUE(mailContent.save(pictureDir() + QStringLiteral("mail_content_japanese.png")));
    const QImage off(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/btn_config_mail_test_off.png"));
    ASSERT_FALSE(off.isNull());
    EXPECT_EQ(button.convertToFormat(QImage::Format_ARGB32), off.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(preview.startsWith(QStringLiteral("サンプルユーザーさんが"))) << preview.toStdString();
}

} // namespace
