// The mail server page driven like a user would: which controls each switch enables, the edit
// colours and the test-mail button's picture, the port rules, the caret while typing, and the
// settings the page stores.

#include "AdminTestSupport.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetMailConfig.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace AdminTest;

namespace {

// The test pictures are solid colours, so the picture a button shows can be told apart by one
// pixel. The three normal states share this colour, so off, over and on all read as kOffColour.
const QColor kOffColour(200, 40, 40);
// The disabled picture gets a different solid colour, so a greyed test-mail button is
// distinguished from an enabled one.
const QColor kDisableColour(128, 128, 128);

// Holds one combination of the stored switches and the expected enabled states of the page's
// controls.
struct EnabledCase
{
    const char* name;
    bool send, auth, pop, retry;
};

class MailConfigPage : public ::testing::Test
{
protected:
    // The pictures must exist before the window opens so the test-mail button can load them.
    // FRecorder holds the data the page reads and stores into.
    void SetUp() override
    {
        ASSERT_TRUE(FHome.Ok());
        for (const char* ending : {"_off.png", "_over.png", "_on.png"})
            FPictures.Add(QStringLiteral("btn_config_mail_test") + QLatin1String(ending), kOffColour);
        FPictures.Add(QStringLiteral("btn_config_mail_test_disable.png"), kDisableColour);
        FRecorder = NewRecorder();
    }

    // Each call builds a new TFormConfig, so the page is filled afresh from the recorder. The last
    // SSL test relies on this to show what was stored.
    void InWindow(const std::function<void(TTabSheetMailConfig&)>& body)
    {
        TFormConfig form;
        RunInAdminWindow(form, *FRecorder, [&] {
            form.PCConfig->setCurrentWidget(form.TabSheetMailConfig);
            body(*form.TabSheetMailConfig);
        });
    }

    // Gives direct access to the settings the page stores into, read or set around a window.
    TThConfigInfo& Config() { return *FRecorder->ThConfigInfo(); }

    DataHome FHome;
    PictureFolder FPictures;
    DialogGuard FSeam;
    std::unique_ptr<TThTimeRecorder> FRecorder;
};

// Returns the colour of the picture's centre pixel, or an invalid QColor when the button shows no
// picture, which then matches neither test colour.
QColor shownColour(const TImageButton* button)
{
    const QPixmap pixmap = button->pixmap();
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

// Runs the enabled-state checks once for each EnabledCase listed below.
class EnabledRules : public MailConfigPage, public ::testing::WithParamInterface<EnabledCase>
{
};

// The switches are clicked on the page in the order a user would; the page follows each click.
TEST_P(EnabledRules, FollowTheStoredSwitches)
{
    const EnabledCase& c = GetParam();
    InWindow([&](TTabSheetMailConfig& page) {
        // The sub-switches first, while sending is on, then sending as the case wants it.
        QTest::mouseClick(page.ChkBSendMail, Qt::LeftButton);
        if (c.auth)
            QTest::mouseClick(page.ChkBSmtpAuth, Qt::LeftButton);
        if (c.pop)
            QTest::mouseClick(page.ChkBUsePop3, Qt::LeftButton);
        if (c.retry)
            QTest::mouseClick(page.ChkBSendRetryMail, Qt::LeftButton);
        if (!c.send)
            QTest::mouseClick(page.ChkBSendMail, Qt::LeftButton);

        // In the send-off case the sub-switches stay stored as on: turning sending off greys them
        // but does not clear them.
        EXPECT_EQ(Config().UseSendMailFlg(), c.send);
        EXPECT_EQ(Config().UseSMTPAuthFlg(), c.auth);
        EXPECT_EQ(Config().UsePopBeforeSmtpFlg(), c.pop);
        EXPECT_EQ(Config().SendRetryMailFlg(), c.retry);

        // Account fields need both sending and authentication, and the POP3 fields need both
        // sending and POP before SMTP. For example, SendOffGreysEverything has auth on but still
        // expects the account greyed.
        const bool auth = c.send && c.auth;
        const bool pop = c.send && c.pop;
        const QList<std::pair<QWidget*, bool>> expected{{page.ChkBSendMail, true},
                                                        {page.EditSmtpAddress, c.send},
                                                        {page.EditSMTPPort, c.send},
                                                        {page.ChkBUseSmtpSsl, c.send},
                                                        {page.EditFromAddress, c.send},
                                                        {page.EditSenderName, c.send},
                                                        {page.ChkBSmtpAuth, c.send},
                                                        {page.EditSmtpAccount, auth},
                                                        {page.EditSmtpPassword, auth},
                                                        {page.ChkBUsePop3, c.send},
                                                        {page.EditPop3Address, pop},
                                                        {page.EditPop3Port, pop},
                                                        {page.ChkBUsePop3Ssl, pop},
                                                        {page.EditPop3Account, pop},
                                                        {page.EditPop3Password, pop},
                                                        {page.ChkBSendRetryMail, c.send},
                                                        {page.CBMailRetryCount, c.send && c.retry},
                                                        {page.ImgBtnSendTestMail, c.send}};
        for (const auto& [widget, enabled] : expected) {
            EXPECT_EQ(widget->isEnabled(), enabled) << widget->objectName().toStdString();
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                // Enabled and disabled edits differ in background colour, which must match
                // GetEditColor for the same state.
                EXPECT_EQ(edit->palette().color(QPalette::Base), GetEditColor(enabled))
                    << edit->objectName().toStdString();
            }
        }
        // The test-mail button's picture follows sending only: the disabled picture shows while
        // sending is off.
        EXPECT_EQ(shownColour(page.ImgBtnSendTestMail), c.send ? kOffColour : kDisableColour);
    });
}

// The case name doubles as the test name, so a failure names the combination.
INSTANTIATE_TEST_SUITE_P(Switches, EnabledRules,
                         ::testing::Values(EnabledCase{"SendOffGreysEverything", false, true, true, true},
                                           EnabledCase{"SendOnly", true, false, false, false},
                                           EnabledCase{"SendWithAuth", true, true, false, false},
                                           EnabledCase{"SendWithPop", true, false, true, false},
                                           EnabledCase{"SendWithRetry", true, false, false, true},
                                           EnabledCase{"SendWithAll", true, true, true, true}),
                         [](const ::testing::TestParamInfo<EnabledCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MailConfigPage, PortTextsThatAreNotIntegersAreStoredAsTheDefaultsAndShownAtOnce)
{
    // POP before SMTP must be on, or the POP3 port edit would be disabled.
    Config().SetUseSendMailFlg(true);
    Config().SetUsePopBeforeSmtpFlg(true);
    InWindow([&](TTabSheetMailConfig& page) {
        struct PortCase
        {
            QLineEdit* edit;
            QString typed;
            QString shown;
        };
        // Empty or non-numeric text falls back to 25 for SMTP and 110 for POP3. "025" is shown as
        // "25", because the edit is rewritten with the stored number at once.
        const QList<PortCase> cases{
            {page.EditSMTPPort, QString(), QStringLiteral("25")},
            {page.EditSMTPPort, QStringLiteral("abc"), QStringLiteral("25")},
            {page.EditSMTPPort, QStringLiteral("025"), QStringLiteral("25")},
            {page.EditSMTPPort, QStringLiteral("2525"), QStringLiteral("2525")},
            {page.EditPop3Port, QString(), QStringLiteral("110")},
            {page.EditPop3Port, QStringLiteral("x1"), QStringLiteral("110")},
            {page.EditPop3Port, QStringLiteral("1110"), QStringLiteral("1110")},
        };
        for (const PortCase& c : cases) {
            c.edit->setText(c.typed);
            EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
        }
        // The stored ports are the last valid texts of each edit.
        EXPECT_EQ(Config().SmtpPortNo(), 2525);
        EXPECT_EQ(Config().Pop3PortNo(), 1110);
    });
}

TEST_F(MailConfigPage, SslBoxesSetTheirPortsAndAreStoredEvenWhenThePortIsAlreadyRight)
{
    Config().SetUseSendMailFlg(true);
    Config().SetUsePopBeforeSmtpFlg(true);
    // The port is already 465 before the box is clicked, yet the SSL flag must still be stored.
    Config().SetSmtpPortNo(465);
    InWindow([&](TTabSheetMailConfig& page) {
        QTest::mouseClick(page.ChkBUseSmtpSsl, Qt::LeftButton);
        EXPECT_TRUE(Config().SmtpUseSSLFlg());
        EXPECT_EQ(page.EditSMTPPort->text(), QStringLiteral("465"));
        // Unticking puts the SMTP port back to 25 and stores it.
        QTest::mouseClick(page.ChkBUseSmtpSsl, Qt::LeftButton);
        EXPECT_FALSE(Config().SmtpUseSSLFlg());
        EXPECT_EQ(page.EditSMTPPort->text(), QStringLiteral("25"));
        EXPECT_EQ(Config().SmtpPortNo(), 25);

        // The POP3 box works the same way: on gives 995, off gives 110.
        QTest::mouseClick(page.ChkBUsePop3Ssl, Qt::LeftButton);
        EXPECT_TRUE(Config().Pop3UseSslFlg());
        EXPECT_EQ(Config().Pop3PortNo(), 995);
        EXPECT_EQ(page.EditPop3Port->text(), QStringLiteral("995"));
        QTest::mouseClick(page.ChkBUsePop3Ssl, Qt::LeftButton);
        EXPECT_EQ(Config().Pop3PortNo(), 110);
    });
    // Opening the window again shows what was stored.
    Config().SetSmtpUseSSLFlg(true);
    InWindow([&](TTabSheetMailConfig& page) { EXPECT_TRUE(page.ChkBUseSmtpSsl->isChecked()); });
}

TEST_F(MailConfigPage, TypingInTheMiddleKeepsTheCaretAndStoresEveryKey)
{
    Config().SetUseSendMailFlg(true);
    Config().SetSmtpServer(QStringLiteral("mail.example.jp"));
    InWindow([&](TTabSheetMailConfig& page) {
        QLineEdit* edit = page.EditSmtpAddress;
        edit->setFocus();
        // The caret sits after "mail". Typing "er" gives "mailer.example.jp" with the caret at 6.
        edit->setCursorPosition(4);
        QTest::keyClicks(edit, QStringLiteral("er"));
        EXPECT_EQ(edit->text(), QStringLiteral("mailer.example.jp"));
        EXPECT_EQ(edit->cursorPosition(), 6);
        EXPECT_EQ(Config().SmtpServer(), QStringLiteral("mailer.example.jp"));
        // Backspace removes the "r" before the caret, giving "maile.example.jp" with the caret at
        // 5, and this is stored too.
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->cursorPosition(), 5);
        EXPECT_EQ(Config().SmtpServer(), QStringLiteral("maile.example.jp"));
    });
}

// Pairs an edit on the page with the getter of the setting it stores into, so one loop can check
// every text field.
struct UnstorableCase
{
    QLineEdit* TTabSheetMailConfig::*edit;
    const QString& (TThConfigInfo::*stored)() const;
    const char* message;
};

// The data file keeps these texts in code page 932. The page stores at every change, so the
// change that brings a character the code page cannot hold is refused: nothing is stored, the
// edit keeps what was typed before with the caret where it was, and typing goes on.
TEST_F(MailConfigPage, ATextTheDataFileCannotHoldIsRefusedAtTheChangeThatBringsIt)
{
    // Lists every text field the page stores into the data file, each with the message shown on
    // refusal.
    const UnstorableCase cases[] = {
        {&TTabSheetMailConfig::EditSmtpAddress, &TThConfigInfo::SmtpServer,
         "SMTPサーバーのアドレスに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditFromAddress, &TThConfigInfo::SmtpSenderMailAddress,
         "送信に使用するメールアドレスに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditSenderName, &TThConfigInfo::SmtpSenderName,
         "送信者名に使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditSmtpAccount, &TThConfigInfo::SmtpAccount,
         "SMTPのアカウントに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditSmtpPassword, &TThConfigInfo::SmtpPassword,
         "SMTPのパスワードに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditPop3Address, &TThConfigInfo::Pop3Server,
         "POP3サーバーのアドレスに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditPop3Account, &TThConfigInfo::Pop3Account,
         "POP3のアカウントに使用できない文字が含まれています"},
        {&TTabSheetMailConfig::EditPop3Password, &TThConfigInfo::Pop3Password,
         "POP3のパスワードに使用できない文字が含まれています"},
    };
    const QString yoshi = QString::fromUtf16(u"\U00020BB7");
    // All three switches are turned on so that every edit in the cases is enabled.
    Config().SetUseSendMailFlg(true);
    Config().SetUseSMTPAuthFlg(true);
    Config().SetUsePopBeforeSmtpFlg(true);
    InWindow([&](TTabSheetMailConfig& page) {
        for (const UnstorableCase& c : cases) {
            QLineEdit* edit = page.*c.edit;
            SCOPED_TRACE(edit->objectName().toStdString());
            FSeam.Clear();
            edit->setFocus();
            // Setting "ab" is itself a change, so "ab" is stored. The caret then goes between "a"
            // and "b".
            edit->setText(QStringLiteral("ab"));
            edit->setCursorPosition(1);
            // The sender name is checked through an input method commit rather than a paste, so
            // both routes of entry are covered.
            if (edit == page.EditSenderName) {
                // The sender name is typed through the input method: its committed text.
                QInputMethodEvent commit;
                commit.setCommitString(yoshi + QStringLiteral("野"));
                QApplication::sendEvent(edit, &commit);
            } else {
                edit->insert(yoshi + QStringLiteral("x")); // pasted at the caret
            }
            EXPECT_EQ(FSeam.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
            // The stored value is still "ab" from before the refused change.
            EXPECT_EQ((Config().*c.stored)(), QStringLiteral("ab")) << "nothing stored";
            EXPECT_EQ(edit->text(), QStringLiteral("ab"));
            EXPECT_EQ(edit->cursorPosition(), 1);
            // Typing after the refusal continues from the restored caret: "c" lands between "a"
            // and "b", giving "acb", and is stored.
            QTest::keyClicks(edit, QStringLiteral("c"));
            EXPECT_EQ(edit->text(), QStringLiteral("acb"));
            EXPECT_EQ((Config().*c.stored)(), QStringLiteral("acb"));
        }
    });
}

TEST_F(MailConfigPage, StoresEveryControlAsTypedAndShowsThePasswordsMasked)
{
    Config().SetUseSendMailFlg(true);
    Config().SetUseSMTPAuthFlg(true);
    Config().SetUsePopBeforeSmtpFlg(true);
    Config().SetSendRetryMailFlg(true);
    InWindow([&](TTabSheetMailConfig& page) {
        // The spaces around the server name are kept as typed: the page does not trim them.
        page.EditSmtpAddress->setText(QStringLiteral(" smtp.example.jp "));
        page.EditFromAddress->setText(QStringLiteral("office@example.jp"));
        page.EditSenderName->setText(QStringLiteral("事務室"));
        page.EditSmtpAccount->setText(QStringLiteral("office"));
        page.EditSmtpPassword->setText(QStringLiteral("s3cret"));
        page.EditPop3Address->setText(QStringLiteral("pop.example.jp"));
        page.EditPop3Account->setText(QStringLiteral("pop-office"));
        page.EditPop3Password->setText(QStringLiteral("p0p"));
        // Index 4 is the entry "５回", stored as a retry count of 5.
        page.CBMailRetryCount->setCurrentIndex(4);
        for (QLineEdit* edit : {page.EditSmtpPassword, page.EditPop3Password})
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(page.CBMailRetryCount->itemText(0), QStringLiteral("１回"));
        EXPECT_EQ(page.CBMailRetryCount->itemText(4), QStringLiteral("５回"));
    });
    // These checks run after the window is gone, so they show what the page stored while it was
    // open.
    EXPECT_EQ(Config().SmtpServer(), QStringLiteral(" smtp.example.jp "));
    EXPECT_EQ(Config().SmtpSenderMailAddress(), QStringLiteral("office@example.jp"));
    EXPECT_EQ(Config().SmtpSenderName(), QStringLiteral("事務室"));
    EXPECT_EQ(Config().SmtpAccount(), QStringLiteral("office"));
    EXPECT_EQ(Config().SmtpPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(Config().Pop3Server(), QStringLiteral("pop.example.jp"));
    EXPECT_EQ(Config().Pop3Account(), QStringLiteral("pop-office"));
    EXPECT_EQ(Config().Pop3Password(), QStringLiteral("p0p"));
    EXPECT_EQ(Config().SendRetryLimitCount(), 5);

    // Saved and read back, as the station does after the window closes.
    const QString file = FHome.LiveFile();
    // A save and load round trip checks that the password is written in enciphered form and comes
    // back as typed.
    ASSERT_TRUE(FRecorder->SaveToFile(file));
    EXPECT_FALSE(ReadBytes(file).contains("s3cret")); // stored enciphered
    auto back = NewRecorder();
    ASSERT_TRUE(back->LoadFromFile(file));
    EXPECT_EQ(back->ThConfigInfo()->SmtpPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(back->ThConfigInfo()->SendRetryLimitCount(), 5);
}

TEST_F(MailConfigPage, RetryCountOutsideTheListShowsNoEntryAndIsStoredAsZero)
{
    Config().SetUseSendMailFlg(true);
    Config().SetSendRetryMailFlg(true);
    // 9 is not among the list's entries, so no entry can be selected.
    Config().SetSendRetryLimitCount(9);
    InWindow([&](TTabSheetMailConfig& page) {
        // Index -1 means the combo box shows no entry.
        EXPECT_EQ(page.CBMailRetryCount->currentIndex(), -1);
        QTest::mouseClick(page.ChkBSendRetryMail, Qt::LeftButton); // any change stores the page
        // With no entry selected, storing the page writes a retry count of 0.
        EXPECT_EQ(Config().SendRetryLimitCount(), 0);
    });
}

} // namespace
