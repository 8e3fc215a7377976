// TLS as the settings choose it: STARTTLS on port 587 only, TLS from the first byte on any
// other port, for SMTP; implicit TLS for POP3. A server whose certificate fails the checks
// gets no password and no notice.

#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <gtest/gtest.h>

using namespace RecorderMail;
using MailPeers::ServerCert;

namespace {

// The one account shared by the server's login check and the recorder's settings, so a login
// succeeds only when the client really authenticates.
const QString kUser = QStringLiteral("register");
const QString kPassword = QStringLiteral("tls-Secret-7");

// Builds a server that speaks only the given TLS mode and requires a login with kUser and
// kPassword. The certificate defaults to Trusted, so only FailedVerification passes another kind.
MailPeers::SmtpServerOptions options(TMailTls tls, int port, ServerCert cert = ServerCert::Trusted)
{
    MailPeers::SmtpServerOptions o;
    o.tls = tls;
    o.port = port;
    o.cert = cert;
    o.authUser = kUser;
    o.authPass = kPassword;
    return o;
}

// Points a recorder at the server with SSL and SMTP AUTH on. No TLS mode is set here: the tests
// expect the client to choose STARTTLS or implicit TLS from the port alone.
std::unique_ptr<TThTimeRecorder> tlsRecorder(const QString& host, int port)
{
    auto recorder = MakeRecorder(port, 10000);
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetSmtpServer(host);
    config.SetSmtpUseSSLFlg(true);
    config.SetUseSMTPAuthFlg(true);
    config.SetSmtpAccount(kUser);
    config.SetSmtpPassword(kPassword);
    return recorder;
}

// Holds the mail lock for the send. In the port test, each call shows up at the server as two
// authenticated connections.
bool sendWithConnect(TThTimeRecorder& recorder, const TThUserInfo& user)
{
    TThLockHolder mail(recorder.MailLock());
    return recorder.SendStampMail(user, DateTime::EncodeDateTime(2026, 12, 14, 9, 0), smWorkStart, true);
}

// Checks the plain password and also its base64 form, the form SMTP AUTH carries, so an encoded
// leak is caught too.
void expectNoSecretIn(const QString& traces)
{
    for (const QString& secret : {kPassword, QString::fromLatin1(kPassword.toUtf8().toBase64())})
        EXPECT_FALSE(traces.contains(secret)) << traces.toStdString();
}

struct PortCase
{
    const char* name;
    // A free port stands for any port other than 587 and 465. server.Port() reports the port
    // actually bound.
    int port;          // 0: a free port
    TMailTls expected; // what the server speaks, and so what the client must choose
};

class SmtpTlsByPort : public ::testing::TestWithParam<PortCase>
{
};

} // namespace

// The server speaks only c.expected, so a send that succeeds and reports tls proves that the
// client chose that mode for the port.
TEST_P(SmtpTlsByPort, ChoosesStartTlsOn587AndImplicitTlsElsewhere)
{
    // Every certificate comes from the test CA, so nothing below can run if it failed to build.
    ASSERT_TRUE(MailPeers::TestCa::Instance().Ok()) << MailPeers::TestCa::Instance().Error().toStdString();
    const PortCase& c = GetParam();
    MailPeers::SmtpServer server(options(c.expected, c.port));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    auto recorder = tlsRecorder(QStringLiteral("localhost"), server.Port());
    TThUserInfo& user = AddUser(*recorder, QStringLiteral("u1"), QStringLiteral("Yamada"),
                                QStringLiteral("yamada@example.jp"));
    TraceGuard traces;

    ASSERT_TRUE(sendWithConnect(*recorder, user)) << traces.All().toStdString();
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1);
    // A message counts only if it arrived inside TLS, whichever mode brought it there.
    EXPECT_TRUE(messages.at(0).tls);
    EXPECT_EQ(messages.at(0).authUser, kUser);
    // The login check and the send: two authenticated connections, both inside TLS.
    const auto auths = server.Events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 2);
    for (const QJsonObject& auth : auths) {
        EXPECT_TRUE(auth.value(QStringLiteral("ok")).toBool());
        EXPECT_TRUE(auth.value(QStringLiteral("tls")).toBool());
    }
    // With STARTTLS the client greets twice: the first EHLO is in plain text before the upgrade,
    // and the second is inside TLS.
    if (c.expected == TMailTls::StartTls) {
        const auto ehlos = server.Events(QStringLiteral("ehlo"));
        ASSERT_GE(ehlos.size(), 2);
        EXPECT_FALSE(ehlos.at(0).value(QStringLiteral("tls")).toBool());
        EXPECT_TRUE(ehlos.at(1).value(QStringLiteral("tls")).toBool());
    }
    expectNoSecretIn(traces.All());
}

// Each case is named by its name field, so a failure reports Submission587, Smtps465 or OtherPort.
INSTANTIATE_TEST_SUITE_P(Ports, SmtpTlsByPort,
                         ::testing::Values(PortCase{"Submission587", 587, TMailTls::StartTls},
                                           PortCase{"Smtps465", 465, TMailTls::Implicit},
                                           PortCase{"OtherPort", 0, TMailTls::Implicit}),
                         [](const ::testing::TestParamInfo<PortCase>& info) {
                             return std::string(info.param.name);
                         });

class FailedVerification : public ::testing::TestWithParam<ServerCert>
{
};

// The same rejection is checked on both paths: the direct send fails, and a notice queued for the
// sending thread fails too.
TEST_P(FailedVerification, GetsNoPasswordAndNoNotice)
{
    ASSERT_TRUE(MailPeers::TestCa::Instance().Ok()) << MailPeers::TestCa::Instance().Error().toStdString();
    // Implicit TLS on a free port, so the handshake and its certificate check come before any SMTP
    // command.
    MailPeers::SmtpServer server(options(TMailTls::Implicit, 0, GetParam()));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    auto recorder = tlsRecorder(QStringLiteral("127.0.0.1"), server.Port());
    TThUserInfo& user = AddUser(*recorder, QStringLiteral("u1"), QStringLiteral("Yamada"),
                                QStringLiteral("yamada@example.jp"));
    TraceGuard traces;

    EXPECT_FALSE(sendWithConnect(*recorder, user));
    // The sending thread: the queued notice is recorded as failed.
    const TDateTime entry = DateTime::EncodeDateTime(2026, 12, 14, 9, 30);
    // The record must exist so the sending thread has somewhere to store the outcome it checks
    // below.
    AddRecord(*recorder, user.UserID(), entry, 0);
    recorder->ReserveSendStampMail(user, entry, smWorkStart);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(FindRecord(*recorder, user.UserID(), entry)->ResultSendMail(), rsWorkStartFail);

    // No login, no MAIL command and no message: the connection ends before any credential or
    // notice leaves the client.
    EXPECT_TRUE(server.Events(QStringLiteral("auth")).isEmpty());
    EXPECT_TRUE(server.Events(QStringLiteral("mail")).isEmpty());
    EXPECT_TRUE(server.Messages().isEmpty());
    // Two exceptions, one from the direct send and one from the sending thread.
    EXPECT_EQ(traces.Lines().filter(QStringLiteral("AuthMailServer Exception:")).size(), 2)
        << traces.All().toStdString();
    expectNoSecretIn(traces.All());
}

INSTANTIATE_TEST_SUITE_P(Certificates, FailedVerification,
                         ::testing::Values(ServerCert::Untrusted, ServerCert::WrongName),
                         [](const ::testing::TestParamInfo<ServerCert>& info) {
                             return std::string(info.param == ServerCert::Untrusted ? "Untrusted"
                                                                                    : "WrongName");
                         });

// POP before SMTP: the recorder logs in to the POP3 server on its implicit-TLS port, then sends
// through SMTP. The test expects exactly one POP3 login for the one message.
TEST(Pop3Tls, PopBeforeSmtpOverImplicitTls)
{
    ASSERT_TRUE(MailPeers::TestCa::Instance().Ok()) << MailPeers::TestCa::Instance().Error().toStdString();
    MailPeers::DovecotServer dovecot;
    MailPeers::SmtpServer smtp;
    QString error;
    ASSERT_TRUE(dovecot.Start(&error)) << error.toStdString();
    ASSERT_TRUE(smtp.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(smtp.Port(), 15000);
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetUsePopBeforeSmtpFlg(true);
    config.SetPop3Server(QStringLiteral("localhost"));
    config.SetPop3PortNo(dovecot.Pop3sPort());
    // The SSL flag together with the POP3S port gives TLS from the first byte, which is the only
    // thing that port accepts.
    config.SetPop3UseSslFlg(true);
    config.SetPop3Account(dovecot.Options().user);
    config.SetPop3Password(dovecot.Options().password);
    TThUserInfo& user = AddUser(*recorder, QStringLiteral("u1"), QStringLiteral("Yamada"),
                                QStringLiteral("yamada@example.jp"));

    ASSERT_TRUE(sendWithConnect(*recorder, user));
    EXPECT_EQ(dovecot.Logins(), 1);
    EXPECT_EQ(smtp.Messages().size(), 1);
}
