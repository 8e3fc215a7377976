// The administrator password prompt: the password, a wrong one, the reset phrase, the empty
// password, a damaged stored password, and the ways the prompt can (and cannot) be left.
#include "DamagedCipher.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/InstallSettings.h"
#include "records/ThTimeRecorder.h"
#include "station/FormPasswordAuth.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

class PasswordPromptTest : public ::testing::Test
{
protected:
    void SetUp() override { FPrompt = new TFormPasswordAuth(); }

    void TearDown() override { delete FPrompt; }

    // Shows the prompt modally; while it runs, act types and clicks. Whatever act leaves open
    // is cancelled so the test never waits on the prompt.
    int Run(const std::function<void(TFormPasswordAuth*)>& act)
    {
        // The zero-delay timer posts act into the event loop that ShowModal starts, so act runs
        // while the prompt is already on screen. Run directly, act would find the prompt hidden.
        // Because the timer's context object is FPrompt, the call is dropped if the prompt is
        // deleted first.
        QTimer::singleShot(0, FPrompt, [this, act] {
            act(FPrompt);
            // If act left the prompt open, the text still in the field is kept for the test.
            // Cancel is then clicked so that ShowModal returns; a Cancel click alone returns 2.
            if (FPrompt->isVisible()) {
                FStayedOpenWith = FPrompt->EditPassword->text();
                QTest::mouseClick(FPrompt->ImgBtnCancel, Qt::LeftButton);
            }
        });
        // The reset runs before the modal loop starts and the lambda runs later, so a value left
        // over from an earlier Run can never pass for this one.
        FStayedOpenWith.reset();
        return FPrompt->ShowModal(FRecorder);
    }

    static void TypeAndClickOK(TFormPasswordAuth* p, const QString& text)
    {
        // keyClicks sends one key event per character, so the text reaches the field through the
        // same path as typing would.
        QTest::keyClicks(p->EditPassword, text);
        QTest::mouseClick(p->ImgBtnOK, Qt::LeftButton);
    }

    InstallSettingsGuard FSettings;
    // The build's image folder, which lets the image buttons load their pictures; the layout test
    // checks that the OK picture is not null.
    ImageFolderGuard FImages{QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/")};
    TopMostSourceGuard FTopMost;
    TThTimeRecorder FRecorder{QString(), QString()};
    TFormPasswordAuth* FPrompt = nullptr;
    DialogGuard FSeam;
    // Stays empty when the prompt closed itself. Holds the field's text when Run had to cancel the
    // prompt.
    std::optional<QString> FStayedOpenWith;
};

TEST_F(PasswordPromptTest, AnswersByTypedText)
{
    struct Case
    {
        const char* name;
        QString adminPassword;
        QString typed;
        // The value ShowModal is expected to return. A wrong entry leaves the prompt open, Run
        // cancels it, and the result is 2.
        int result;
        // The texts of the messages shown through the seam, in order; empty when none should
        // appear.
        QStringList messages;
        bool lockAfter;
        QString passwordAfter;
    };
    const QString wrong = QStringLiteral("パスワードが違います");
    const QString reset = QStringLiteral("パスワードを初期化しました");
    // An exact match is accepted without a message, and a change of letter case or an empty entry
    // is refused. An empty stored password accepts an empty entry. Only the exact reset phrase
    // clears both the flag and the password.
    const QList<Case> cases = {
        {"the password",
         QStringLiteral("Secret1"),
         QStringLiteral("Secret1"),
         1,
         {},
         true,
         QStringLiteral("Secret1")},
        {"another letter case",
         QStringLiteral("Secret1"),
         QStringLiteral("secret1"),
         2,
         {wrong},
         true,
         QStringLiteral("Secret1")},
        {"nothing typed", QStringLiteral("Secret1"), QString(), 2, {wrong}, true, QStringLiteral("Secret1")},
        {"empty password, nothing typed", QString(), QString(), 1, {}, true, QString()},
        {"the reset phrase",
         QStringLiteral("Secret1"),
         QStringLiteral("RESET_ADMIN_PHRASE"),
         1,
         {reset},
         false,
         QString()},
        {"the reset phrase in small letters",
         QStringLiteral("Secret1"),
         QStringLiteral("reset_admin_phrase"),
         2,
         {wrong},
         true,
         QStringLiteral("Secret1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the flag and the password again, because the reset case clears them.
        // Clearing the seam keeps one case's messages out of the next.
        FSeam.Clear();
        FRecorder.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        FRecorder.ThConfigInfo()->SetAdminPassword(c.adminPassword);
        const int result = Run([&](TFormPasswordAuth* p) { TypeAndClickOK(p, c.typed); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(FSeam.MessageTexts(), c.messages);
        EXPECT_EQ(FRecorder.ThConfigInfo()->UseAdminPasswordFlg(), c.lockAfter);
        EXPECT_EQ(FRecorder.ThConfigInfo()->AdminPassword(), c.passwordAfter);
        if (c.result == 2) {
            // A wrong password keeps the prompt open with the text as typed.
            ASSERT_TRUE(FStayedOpenWith.has_value());
            EXPECT_EQ(*FStayedOpenWith, c.typed);
        }
        // Every message raised here, whether for a refusal or a reset, must be of the Information
        // kind.
        for (const TMessageRequest& m : FSeam.Messages())
            EXPECT_EQ(m.kind, TMessageKind::Information);
    }
}

TEST_F(PasswordPromptTest, ResetPhraseComesFromTheInstallation)
{
    InstallSettings settings;
    settings.SetResetPhrase(QStringLiteral("OTHER_RESET_PHRASE"));
    FSettings.Set(settings);
    FRecorder.ThConfigInfo()->SetUseAdminPasswordFlg(true);
    FRecorder.ThConfigInfo()->SetAdminPassword(QStringLiteral("Secret1"));

    EXPECT_EQ(Run([](TFormPasswordAuth* p) { TypeAndClickOK(p, QStringLiteral("RESET_ADMIN_PHRASE")); }), 2);
    EXPECT_TRUE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
    EXPECT_EQ(Run([](TFormPasswordAuth* p) { TypeAndClickOK(p, QStringLiteral("OTHER_RESET_PHRASE")); }), 1);
    EXPECT_FALSE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
}

// Blanking the phrase in install.ini is how an installation switches the reset off: nothing
// typed matches it then, not even the same blank text.
TEST_F(PasswordPromptTest, EmptyOrBlankResetPhraseResetsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("install.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Tallyport]\nResetPhrase=\n");
    file.close();
    // The ASSERT confirms that an empty ResetPhrase= line loads as an empty phrase. Without it the
    // loop would not be testing the empty case.
    const InstallSettings fromFile = InstallSettings::LoadFromFile(ini);
    ASSERT_EQ(fromFile.ResetPhrase(), QString());
    InstallSettings blank;
    blank.SetResetPhrase(QStringLiteral("  "));

    // Two settings times two entries gives four runs. Each must be refused with exactly one
    // message and leave the lock and the password unchanged.
    for (const InstallSettings& settings : {fromFile, blank}) {
        for (const QString& typed : {QString(), QStringLiteral("  ")}) {
            SCOPED_TRACE(QStringLiteral("phrase \"%1\", typed \"%2\"")
                             .arg(settings.ResetPhrase(), typed)
                             .toStdString());
            FSettings.Set(settings);
            FSeam.Clear();
            FRecorder.ThConfigInfo()->SetUseAdminPasswordFlg(true);
            FRecorder.ThConfigInfo()->SetAdminPassword(QStringLiteral("Secret1"));
            EXPECT_EQ(Run([&](TFormPasswordAuth* p) {
                          QTest::keyClicks(p->EditPassword, typed);
                          // Return in the field is used here instead of the OK button, so the
                          // Enter path is also held to the same refusal.
                          QTest::keyClick(p->EditPassword, Qt::Key_Return);
                      }),
                      2);
            EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("パスワードが違います")});
            EXPECT_TRUE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
            EXPECT_EQ(FRecorder.ThConfigInfo()->AdminPassword(), QStringLiteral("Secret1"));
        }
    }
}

// A stored administrator password whose field does not decipher reads as empty, but nothing
// typed is no way in: only the reset phrase opens the window then.
TEST_F(PasswordPromptTest, DamagedStoredPasswordOpensOnlyForTheResetPhrase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = dir.filePath(QStringLiteral("access.dat"));
    const QString admin = QStringLiteral("Secret1");
    {
        // A separate recorder writes the file and goes out of scope before the file is opened for
        // patching.
        TThTimeRecorder written{QString(), QString()};
        written.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        written.ThConfigInfo()->SetAdminPassword(admin);
        written.ThConfigInfo()->SetSmtpPassword(QStringLiteral("smtp-pw")); // deciphers: the key is right
        ASSERT_TRUE(written.SaveToFile(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The admin password's cipher is found in the saved bytes by enciphering the same text,
    // converted to code page 932. ASSERT_GT rejects both "not found" (-1) and a match at offset 0.
    const QByteArray cipher = EncryptString(CodePage932::FromUnicode(admin));
    const qsizetype at = bytes.indexOf(cipher);
    ASSERT_GT(at, 0);
    const QByteArray damaged = DamagedLastBlock(cipher);
    QByteArray plain;
    // The damaged bytes must really fail the checked decipher. Otherwise the load would recover
    // the password and the test would cover nothing.
    ASSERT_FALSE(DecryptStringChecked(damaged, plain));
    // The damaged bytes are written over the cipher's position. The file was opened without
    // truncation, so it is rewritten in place from offset 0.
    bytes.replace(at, damaged.size(), damaged);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_TRUE(FRecorder.LoadFromFile(path));
    ASSERT_TRUE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
    // After the load, the lock is still on but the password reads as empty. Both entries below
    // must be refused even so.
    ASSERT_EQ(FRecorder.ThConfigInfo()->AdminPassword(), QString());

    const QString wrong = QStringLiteral("パスワードが違います");
    for (const QString& typed : {QString(), admin}) {
        SCOPED_TRACE(typed.toStdString());
        FSeam.Clear();
        EXPECT_EQ(Run([&](TFormPasswordAuth* p) { TypeAndClickOK(p, typed); }), 2);
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{wrong});
        EXPECT_TRUE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
    }
    FSeam.Clear();
    EXPECT_EQ(Run([](TFormPasswordAuth* p) { TypeAndClickOK(p, QStringLiteral("RESET_ADMIN_PHRASE")); }), 1);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("パスワードを初期化しました")});
    EXPECT_FALSE(FRecorder.ThConfigInfo()->UseAdminPasswordFlg());
}

TEST_F(PasswordPromptTest, EnterChecksEscapeAndClosingDoNothingFieldStartsEmpty)
{
    FRecorder.ThConfigInfo()->SetUseAdminPasswordFlg(true);
    FRecorder.ThConfigInfo()->SetAdminPassword(QStringLiteral("Secret1"));
    // Text left from the last opening is gone when the prompt shows.
    FPrompt->EditPassword->setText(QStringLiteral("left over"));

    bool openAfterEscape = false;
    bool openAfterClose = false;
    QString textAtStart;
    bool focused = false;
    // Everything happens in one showing. The start state is read first, then Escape and close()
    // are tried, then a correct entry is made with Return. A result of 1 with no messages shows
    // that only the last step closed the prompt.
    const int result = Run([&](TFormPasswordAuth* p) {
        textAtStart = p->EditPassword->text();
        focused = p->focusWidget() == p->EditPassword;
        QTest::keyClick(p, Qt::Key_Escape);
        openAfterEscape = p->isVisible();
        p->close();
        openAfterClose = p->isVisible();
        QTest::keyClicks(p->EditPassword, QStringLiteral("Secret1"));
        QTest::keyClick(p->EditPassword, Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(textAtStart, QString());
    EXPECT_TRUE(focused);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterClose);
    EXPECT_TRUE(FSeam.Messages().isEmpty());

    // Cancel, with nothing typed, returns 2 and raises no check of the password.
    EXPECT_EQ(Run([](TFormPasswordAuth* p) { QTest::mouseClick(p->ImgBtnCancel, Qt::LeftButton); }), 2);
}

TEST_F(PasswordPromptTest, KeepsItsLayoutAndGoesOnTopWithTheBackdrop)
{
    EXPECT_EQ(FPrompt->windowTitle(), QStringLiteral("パスワード認証"));
    EXPECT_EQ(FPrompt->size(), QSize(362, 140));
    EXPECT_EQ(FPrompt->EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(FPrompt->ImgBtnOK->geometry(), QRect(56, 95, 111, 25));
    EXPECT_EQ(FPrompt->ImgBtnCancel->geometry(), QRect(192, 95, 111, 25));
    EXPECT_FALSE(FPrompt->BtnOK->isVisible());
    EXPECT_FALSE(FPrompt->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // This check depends on FImages pointing at the build's pictures.
    EXPECT_FALSE(FPrompt->ImgBtnOK->pixmap().isNull());

    for (const bool backdrop : {true, false}) {
        SCOPED_TRACE(backdrop);
        FTopMost.Set([backdrop] { return backdrop; });
        // onTop starts as the opposite of the expected value, so a run in which act never executes
        // fails.
        bool onTop = !backdrop;
        // The flag is read while the prompt is shown, after ShowModal has applied the top-most
        // source.
        Run([&](TFormPasswordAuth* p) { onTop = p->windowFlags().testFlag(Qt::WindowStaysOnTopHint); });
        EXPECT_EQ(onTop, backdrop);
    }
}

} // namespace
