// The two rules for text the data file keeps in code page 932, through the real dialogs and
// pages: an exact field (user ID, address, account, password) refuses a character that would not
// come back as typed; a free text (names, the sender name, the mail subject) takes it and the
// file gives it back in the full-width form that looks as typed.
#include "AdminFixture.h"
#include "admin/FormEditAdminPassword.h"
#include "admin/TabSheetAdminConfig.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

using namespace AdminTest;

namespace {

struct FieldCase
{
    const char* what;
    // Types the text into the field inside the administrator window and confirms it.
    std::function<void(const QString&)> type;
    // The field as the recorder holds it.
    std::function<QString(TThTimeRecorder&)> stored;
    QString refusal; // the message of an exact field; empty for a free text
};

class StoredTextRulesTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        TThConfigInfo& config = *Recorder().ThConfigInfo();
        config.SetUseSendMailFlg(true);
        config.SetUseSMTPAuthFlg(true);
        config.SetUseAdminPasswordFlg(true); // the file keeps the password only with the lock on
        FPassword = std::make_unique<TFormEditAdminPassword>();
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override
    {
        FPassword.reset();
        AdminFixture::TearDown();
    }

    // Replaces the edit's text on its page in one change, as a paste over a selection does.
    static void Paste(QWidget* page, QLineEdit* edit, const QString& text)
    {
        FormConfig->PCConfig->setCurrentWidget(page);
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }

    // The recorder saved and loaded again.
    std::unique_ptr<TThTimeRecorder> Reloaded()
    {
        const QString path = FDir.filePath(QStringLiteral("access.dat"));
        EXPECT_TRUE(Recorder().SaveToFile(path));
        auto loaded = std::make_unique<TThTimeRecorder>(QStringLiteral("件名"), QStringLiteral("本文"));
        EXPECT_TRUE(loaded->LoadFromFile(path));
        return loaded;
    }

    std::unique_ptr<TFormEditAdminPassword> FPassword;
    QTemporaryDir FDir;
};

QString LastUser(TThTimeRecorder& r, QString (*field)(const TThUserInfo&))
{
    const TThUserInfoManager& users = *r.ThUserInfoManager();
    return users.Count() > 0 ? field(*users.GetItem(users.Count() - 1)) : QString();
}

TEST_F(StoredTextRulesTest, ExactFieldsRefuseWhatFreeTextsStoreInFullWidth)
{
    int added = 0;
    auto addUser = [&](const QString& id, const QString& name) {
        Modals->Queue([id, name] {
            TFormEditUserInfo* d = FormEditUserInfo;
            d->EditUserID->setText(id);
            d->EditUserName->setText(name);
            d->ImgBtnOKClick();
            if (d->isVisible())
                d->ImgBtnCancelClick();
        });
        UserPage().ImgBtnAddUserInfo->clicked();
    };
    const FieldCase cases[] = {
        {"user ID", [&](const QString& t) { addUser(t, QStringLiteral("名前")); },
         [](TThTimeRecorder& r) { return LastUser(r, [](const TThUserInfo& u) { return u.UserID(); }); },
         "ユーザーIDに使用できない文字が含まれています"},
        {"user name",
         [&](const QString& t) { addUser(QStringLiteral("free%1").arg(++added), t); },
         [](TThTimeRecorder& r) { return LastUser(r, [](const TThUserInfo& u) { return u.UserName(); }); },
         {}},
        {"group name",
         [&](const QString& t) {
             Modals->Queue([t] {
                 FormEditGroupInfo->EditGroupName->setText(t);
                 FormEditGroupInfo->ImgBtnOKClick();
                 if (FormEditGroupInfo->isVisible())
                     FormEditGroupInfo->ImgBtnCancelClick();
             });
             FormConfig->TabSheetGroupInfo->ImgBtnAddGroup->clicked();
         },
         [](TThTimeRecorder& r) {
             const TThGroupInfoManager& groups = *r.ThGroupInfoManager();
             return groups.GetItem(groups.Count() - 1)->GroupName();
         },
         {}},
        {"sender address",
         [](const QString& t) {
             Paste(FormConfig->TabSheetMailConfig, FormConfig->TabSheetMailConfig->EditFromAddress, t);
         },
         [](TThTimeRecorder& r) { return r.ThConfigInfo()->SmtpSenderMailAddress(); },
         "送信に使用するメールアドレスに使用できない文字が含まれています"},
        {"SMTP account",
         [](const QString& t) {
             Paste(FormConfig->TabSheetMailConfig, FormConfig->TabSheetMailConfig->EditSmtpAccount, t);
         },
         [](TThTimeRecorder& r) { return r.ThConfigInfo()->SmtpAccount(); },
         "SMTPのアカウントに使用できない文字が含まれています"},
        {"sender name",
         [](const QString& t) {
             Paste(FormConfig->TabSheetMailConfig, FormConfig->TabSheetMailConfig->EditSenderName, t);
         },
         [](TThTimeRecorder& r) { return r.ThConfigInfo()->SmtpSenderName(); },
         {}},
        {"mail subject",
         [](const QString& t) {
             Paste(FormConfig->TabSheetMailContent, FormConfig->TabSheetMailContent->EditMailSubject, t);
         },
         [](TThTimeRecorder& r) { return r.ThConfigInfo()->MailSubject(); },
         {}},
        {"administrator password",
         [&](const QString& t) {
             Modals->Queue([t] {
                 FormEditAdminPassword->EditPassword1->setText(t);
                 FormEditAdminPassword->EditPassword2->setText(t);
                 FormEditAdminPassword->ImgBtnOKClick();
                 if (FormEditAdminPassword->isVisible())
                     FormEditAdminPassword->ImgBtnCancelClick();
             });
             FormConfig->TabSheetAdminConfig->ImgBtnAdminPasswordClick();
         },
         [](TThTimeRecorder& r) { return r.ThConfigInfo()->AdminPassword(); },
         "パスワードに使用できない文字が含まれています"},
    };
    // Typed, and as the data file gives it back.
    const struct
    {
        QString typed;
        QString stored;
    } texts[] = {
        {QStringLiteral("a〜b"), QStringLiteral("a～b")}, // the wave dash of Linux input methods
        {QStringLiteral("a¥b"), QStringLiteral("a￥b")},  // the yen key in direct input
        {QStringLiteral("a‾b"), QStringLiteral("a￣b")},
    };
    InsideConfig([&] {
        for (const FieldCase& c : cases) {
            for (const auto& t : texts) {
                SCOPED_TRACE(std::string(c.what) + " " + t.typed.toStdString());
                const QString before = c.stored(Recorder());
                Seam->Clear();
                c.type(t.typed);
                if (!c.refusal.isEmpty()) {
                    EXPECT_EQ(Seam->MessageTexts(), QStringList{c.refusal});
                    EXPECT_EQ(c.stored(Recorder()), before) << "nothing stored";
                    continue;
                }
                EXPECT_FALSE(Seam->MessageTexts().join('|').contains(QStringLiteral("使用できない文字")));
                EXPECT_EQ(c.stored(*Reloaded()), t.stored);
            }
        }
        // What the exact fields take: the same texts in the forms the file gives back.
        for (const FieldCase& c : cases) {
            if (c.refusal.isEmpty())
                continue;
            SCOPED_TRACE(c.what);
            Seam->Clear();
            const QString exact = QStringLiteral("a～b￥c");
            c.type(exact);
            EXPECT_FALSE(Seam->MessageTexts().join('|').contains(QStringLiteral("使用できない文字")));
            EXPECT_EQ(c.stored(*Reloaded()), exact);
        }
    });
}

} // namespace
