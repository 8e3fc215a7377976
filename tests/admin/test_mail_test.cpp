// The mail server page's test mail against real servers: plain SMTP, STARTTLS on 587 and TLS
// from the first byte on 465 with authentication, POP before SMTP through Dovecot; a wrong
// password and a server whose certificate fails the checks give the failure message, and an
// address without an at sign is refused before anything is sent.

#include "AdminTestSupport.h"
#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetMailConfig.h"
#include "mail/ThMailClients.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace AdminTest;
using MailPeers::ServerCert;

namespace {

// kAddress is both the sender address and the expected recipient; kSent and kQuestion repeat it,
// so all three must change together.
const QString kAddress = QStringLiteral("office@example.jp");
const QString kUser = QStringLiteral("register");
const QString kPassword = QStringLiteral("page-Secret-9");
const QString kSent = QStringLiteral("「office@example.jp」にテストメールを送信しました");
const QString kFailed = QStringLiteral("送信に失敗しました。設定に誤りがある可能性があります");
const QString kQuestion = QStringLiteral("「office@example.jp」にテストメールを送信してよろしいですか？");

class TestMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.Ok());
        ASSERT_TRUE(MailPeers::TestCa::Instance().Ok())
            << MailPeers::TestCa::Instance().Error().toStdString();
        // The subject and body templates use #NAME# and #GROUP#; the server test checks how these
        // are replaced. The reply timeout is set on the mail clients that NewRecorder installed.
        FRecorder = NewRecorder(QStringLiteral("テスト #NAME#"), QStringLiteral("#NAME# #GROUP#"));
        TThMailClientsImpl::Of(*FRecorder).SetReplyTimeout(5000);
        TThConfigInfo& config = *FRecorder->ThConfigInfo();
        config.SetUseSendMailFlg(true);
        config.SetSmtpSenderMailAddress(kAddress);
        config.SetSmtpSenderName(QStringLiteral("事務室"));
    }

    // Every SMTP field is written on each call, so each test fully decides the connection. The
    // account is always kUser; only the password varies, as in the wrong-password test.
    void UseSmtp(const QString& host, int port, bool ssl, bool auth, const QString& password = kPassword)
    {
        TThConfigInfo& config = *FRecorder->ThConfigInfo();
        config.SetSmtpServer(host);
        config.SetSmtpPortNo(port);
        config.SetSmtpUseSSLFlg(ssl);
        config.SetUseSMTPAuthFlg(auth);
        config.SetSmtpAccount(kUser);
        config.SetSmtpPassword(password);
    }

    // Clicks the test-mail button with the question answered by yes.
    void ClickTestMail(bool yes = true)
    {
        // The default answer decides the confirmation question. Each click builds a new window and
        // switches it to the mail page before clicking the button.
        FSeam.SetDefaultAnswer(yes);
        TFormConfig form;
        RunInAdminWindow(form, *FRecorder, [&] {
            form.PCConfig->setCurrentWidget(form.TabSheetMailConfig);
            QTest::mouseClick(form.TabSheetMailConfig->ImgBtnSendTestMail, Qt::LeftButton);
        });
    }

    DataHome FHome;
    DialogGuard FSeam;
    std::unique_ptr<TThTimeRecorder> FRecorder;
};

MailPeers::SmtpServerOptions smtpOptions(TMailTls tls, int port, bool auth,
                                         ServerCert cert = ServerCert::Trusted)
{
    MailPeers::SmtpServerOptions o;
    o.tls = tls;
    o.port = port;
    o.cert = cert;
    // Credentials are set only when auth is on; a server without them requires no login.
    if (auth) {
        o.authUser = kUser;
        o.authPass = kPassword;
    }
    return o;
}

struct ServerCase
{
    const char* name;
    TMailTls tls;
    int port; // 0: a free port
    bool auth;
};

class TestMailServers : public TestMail, public ::testing::WithParamInterface<ServerCase>
{
};

TEST_P(TestMailServers, GoesToTheSenderAddressAndSaysSo)
{
    const ServerCase& c = GetParam();
    MailPeers::SmtpServer server(smtpOptions(c.tls, c.port, c.auth));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    // TLS cases connect to the host name "localhost", plain ones to the address. The client's SSL
    // flag follows whether the case uses TLS, and auth is on in both client and server or in
    // neither.
    UseSmtp(c.tls == TMailTls::None ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"),
            server.Port(), c.tls != TMailTls::None, c.auth);
    // Collects the traces written during the click; the last check looks for the password in them.
    TraceGuard traces;

    ClickTestMail();

    // The question and then the success message must both appear, in that order. The server's
    // output is printed when this fails.
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{kQuestion, kSent})) << server.Output().toStdString();
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).rcptTos, QStringList{kAddress});
    EXPECT_EQ(messages.at(0).tls, c.tls != TMailTls::None);
    EXPECT_EQ(messages.at(0).authUser, c.auth ? kUser : QString());
    QString decodeError;
    // An empty object means decoding failed, with the reason in decodeError.
    const QJsonObject decoded = RecorderMail::DecodeWithPython(messages.at(0).data, &decodeError);
    ASSERT_FALSE(decoded.isEmpty()) << decodeError.toStdString();
    // The sample user carries the sender's name and group 0.
    EXPECT_EQ(decoded.value(QStringLiteral("subject")).toString(), QStringLiteral("テスト 事務室"));
    EXPECT_TRUE(decoded.value(QStringLiteral("body")).toString().startsWith(QStringLiteral("事務室 未設定")));
    EXPECT_FALSE(traces.Everything().contains(kPassword));
}

// Three cases. The name generator makes each case's name the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Servers, TestMailServers,
                         ::testing::Values(ServerCase{"Plain", TMailTls::None, 0, false},
                                           ServerCase{"StartTls587WithAuth", TMailTls::StartTls, 587, true},
                                           ServerCase{"Tls465WithAuth", TMailTls::Implicit, 465, true}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TestMail, LogsInToPop3BeforeSending)
{
    MailPeers::DovecotServer dovecot;
    MailPeers::SmtpServer server(smtpOptions(TMailTls::None, 0, false));
    QString error;
    ASSERT_TRUE(dovecot.Start(&error)) << error.toStdString();
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    UseSmtp(QStringLiteral("127.0.0.1"), server.Port(), false, false);
    TThConfigInfo& config = *FRecorder->ThConfigInfo();
    config.SetUsePopBeforeSmtpFlg(true);
    config.SetPop3Server(QStringLiteral("127.0.0.1"));
    // The POP3 port and credentials come from the running server; the mail itself goes through the
    // plain SMTP server.
    config.SetPop3PortNo(dovecot.Pop3Port());
    config.SetPop3Account(dovecot.Options().user);
    config.SetPop3Password(dovecot.Options().password);

    ClickTestMail();

    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{kQuestion, kSent}));
    // Exactly one POP3 login must happen, and the mail must be sent as well.
    EXPECT_EQ(dovecot.Logins(), 1);
    EXPECT_EQ(server.Messages().size(), 1);
}

TEST_F(TestMail, WrongPasswordGivesTheFailureMessage)
{
    MailPeers::SmtpServer server(smtpOptions(TMailTls::None, 0, true));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    // The server expects kPassword, but the client sends "wrong".
    UseSmtp(QStringLiteral("127.0.0.1"), server.Port(), false, true, QStringLiteral("wrong"));

    ClickTestMail();

    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{kQuestion, kFailed}));
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(TestMail, UntrustedServerGetsNoPasswordAndGivesTheFailureMessage)
{
    // Implicit TLS with an untrusted certificate.
    MailPeers::SmtpServer server(smtpOptions(TMailTls::Implicit, 0, true, ServerCert::Untrusted));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    UseSmtp(QStringLiteral("localhost"), server.Port(), true, true);

    ClickTestMail();

    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{kQuestion, kFailed}));
    // No "auth" event means the password never reached the server.
    EXPECT_TRUE(server.Events(QStringLiteral("auth")).isEmpty());
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(TestMail, AddressWithoutAtSignOrQuestionAnsweredNoSendsNothing)
{
    MailPeers::SmtpServer server(smtpOptions(TMailTls::None, 0, false));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    UseSmtp(QStringLiteral("127.0.0.1"), server.Port(), false, false);

    // The first click is answered no. The second click uses an address without an at sign, which
    // gives only the format message with no question. So the expected texts are one question and
    // one format error.
    ClickTestMail(false);
    FRecorder->ThConfigInfo()->SetSmtpSenderMailAddress(QStringLiteral("office.example.jp"));
    ClickTestMail();

    EXPECT_EQ(
        FSeam.MessageTexts(),
        (QStringList{
            kQuestion,
            QStringLiteral(
                "「送信に使用するメールアドレス」に入力されたメールアドレスの形式が正しくありません")}));
    // No server events at all: neither click opened a connection.
    EXPECT_TRUE(server.Events().isEmpty());
}

} // namespace
