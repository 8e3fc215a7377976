// SmtpClient against real aiosmtpd servers on loopback: plain, STARTTLS on 587 and implicit TLS
// on 465, each with AUTH LOGIN accepted and refused; certificate checks; HELO fallback and
// multi-line replies; dot-stuffing; envelope addresses that could break a command line.
#include "MailPeers.h"
#include "TestGuards.h"
#include "mail/SmtpClient.h"

#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>
#include <thread>

using MailPeers::ServerCert;
using MailPeers::SmtpServer;
using MailPeers::SmtpServerOptions;

namespace {

// The same address is the login name and the envelope sender, so the server's records are expected
// to show it both as authUser and as mailFrom.
const QString User = QStringLiteral("notice@example.test");
// Neither this password nor its Base64 form may show up in any trace; AUTH LOGIN sends credentials
// Base64-encoded, so both forms are checked.
const QString Password = QStringLiteral("s3cret-pass");

// Every line already ends in CRLF and none starts with a dot, so the client needs no rewriting and
// the stored message is expected to equal these bytes exactly.
const QByteArray SimpleMessage = "From: <notice@example.test>\r\nTo: <pupil@example.test>\r\n"
                                 "Subject: test\r\n\r\nHello\r\n";

// Reset comes first so that auth, credentials or timeouts set by an earlier test do not carry
// over; only host, the server's actual port and TLS mode are set, and auth stays off unless the
// caller turns it on.
void Configure(SmtpClient& client, const QString& host, const SmtpServer& server, TMailTls tls)
{
    client.Reset();
    client.SetHost(host);
    client.SetPort(server.Port());
    client.SetTls(tls);
}

// Every server built with these options is given the login User/Password; port 0 leaves the port
// to the server, which then reports the one it took.
SmtpServerOptions Options(TMailTls tls, int port = 0, ServerCert cert = ServerCert::Trusted)
{
    SmtpServerOptions options;
    options.tls = tls;
    options.port = port;
    options.cert = cert;
    options.authUser = User;
    options.authPass = Password;
    return options;
}

struct AuthCase
{
    const char* name;
    TMailTls tls;
    int port; // 587 and 465 as the settings would have them; 0 for a free port
    const char* host;
    // Chooses between the real Password and the string "wrong" for the client's login.
    bool passwordRight;
};

class SmtpAuthTest : public ::testing::TestWithParam<AuthCase>
{
};

// Runs two connections against one server: the first authenticates explicitly, the second lets
// Send authenticate on its own, so exactly two AUTH events must reach the server in every case.
TEST_P(SmtpAuthTest, SendsOnlyWhenTheLoginIsAccepted)
{
    const AuthCase& c = GetParam();
    SmtpServer server(Options(c.tls, c.port));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();

    SmtpClient client;
    Configure(client, QString::fromLatin1(c.host), server, c.tls);
    client.SetUseAuth(true);
    client.SetUsername(User);
    client.SetPassword(c.passwordRight ? Password : QStringLiteral("wrong"));
    // Collects the client's traces while both connections run, so the check below can search all
    // of them for secrets.
    TraceGuard traces;

    ASSERT_NO_THROW(client.Connect());
    EXPECT_TRUE(client.Connected());
    // With STARTTLS the client must greet twice, because the capabilities offered before TLS are
    // thrown away once TLS starts.
    if (c.tls == TMailTls::StartTls) {
        // The first EHLO was in the clear, the second inside TLS.
        const auto ehlos = server.Events(QStringLiteral("ehlo"));
        ASSERT_EQ(ehlos.size(), 2);
        EXPECT_FALSE(ehlos[0].value(QStringLiteral("tls")).toBool());
        EXPECT_TRUE(ehlos[1].value(QStringLiteral("tls")).toBool());
    }
    // A refused login is reported as false from Authenticate, not as an exception; the connection
    // is still closed cleanly afterwards.
    EXPECT_EQ(client.Authenticate(), c.passwordRight);
    client.Disconnect();
    EXPECT_FALSE(client.Connected());

    // A fresh connection: Send authenticates by itself, once for the whole connection.
    ASSERT_NO_THROW(client.Connect());
    // Two Sends on one connection: only the first may log in, which keeps the total AUTH count at
    // two.
    if (c.passwordRight) {
        EXPECT_NO_THROW(client.Send(User, {QStringLiteral("pupil@example.test")}, SimpleMessage));
        EXPECT_NO_THROW(client.Send(User, {QStringLiteral("parent@example.test")}, SimpleMessage));
    } else {
        try {
            client.Send(User, {QStringLiteral("pupil@example.test")}, SimpleMessage);
            ADD_FAILURE() << "sent although the login was refused";
        } catch (const EMailError& e) {
            // The message goes to a trace: it must not carry any part of the login.
            EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong"))) << e.what();
            EXPECT_FALSE(e.Message().contains(QString::fromLatin1(QByteArray("wrong").toBase64())))
                << e.what();
        }
    }
    client.Disconnect();
    // Even the word AUTH is forbidden in the traces, not only the password and its Base64
    // encoding.
    for (const QString& secret :
         {Password, QString::fromLatin1(Password.toUtf8().toBase64()), QStringLiteral("AUTH")})
        EXPECT_FALSE(traces.Everything().contains(secret)) << traces.Everything().toStdString();

    // Two entries: one from the explicit Authenticate, one from the first Send on the second
    // connection; in the refused case the single failing Send supplies the second.
    const auto auths = server.Events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 2);
    for (const QJsonObject& auth : auths) {
        EXPECT_EQ(auth.value(QStringLiteral("mechanism")).toString(), QStringLiteral("LOGIN"));
        EXPECT_EQ(auth.value(QStringLiteral("user")).toString(), User);
        EXPECT_EQ(auth.value(QStringLiteral("ok")).toBool(), c.passwordRight);
        // Both StartTls and Implicit must have the login inside TLS; only the plain mode may send
        // it in the clear.
        EXPECT_EQ(auth.value(QStringLiteral("tls")).toBool(), c.tls != TMailTls::None);
    }
    const auto mails = server.Messages();
    // A refused login must stop before MAIL FROM, so the server has neither a message nor a mail
    // event.
    if (!c.passwordRight) {
        EXPECT_TRUE(mails.isEmpty());
        EXPECT_TRUE(server.Events(QStringLiteral("mail")).isEmpty());
        return;
    }
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].mailFrom, User);
    EXPECT_EQ(mails[0].rcptTos, QStringList{QStringLiteral("pupil@example.test")});
    EXPECT_EQ(mails[1].rcptTos, QStringList{QStringLiteral("parent@example.test")});
    EXPECT_EQ(mails[0].authUser, User);
    EXPECT_EQ(mails[0].tls, c.tls != TMailTls::None);
    EXPECT_EQ(mails[0].data, SimpleMessage);
}

INSTANTIATE_TEST_SUITE_P(
    TlsModes, SmtpAuthTest,
    ::testing::Values(AuthCase{"PlainAccepted", TMailTls::None, 0, "127.0.0.1", true},
                      AuthCase{"PlainRefused", TMailTls::None, 0, "127.0.0.1", false},
                      AuthCase{"StartTls587Accepted", TMailTls::StartTls, 587, "localhost", true},
                      AuthCase{"StartTls587Refused", TMailTls::StartTls, 587, "localhost", false},
                      AuthCase{"Implicit465Accepted", TMailTls::Implicit, 465, "127.0.0.1", true},
                      AuthCase{"Implicit465Refused", TMailTls::Implicit, 465, "localhost", false}),
    [](const ::testing::TestParamInfo<AuthCase>& info) { return std::string(info.param.name); });

// Username and password alone, without SetUseAuth, must not start a login; the test also expects
// the EHLO reply's extensions to be parsed and one message to carry both recipients.
TEST(SmtpClientTest, SendWithoutAuthenticationSetUpSendsNoAuth)
{
    SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, QStringLiteral("127.0.0.1"), server, TMailTls::None);
    client.SetUsername(User);
    client.SetPassword(Password);
    client.Connect();
    EXPECT_FALSE(client.UsedHeloFallback());
    EXPECT_TRUE(client.Extensions().contains(QStringLiteral("8BITMIME")));
    client.Send(User, {QStringLiteral("a@example.test"), QStringLiteral("b@example.test")}, SimpleMessage);
    client.Disconnect();
    EXPECT_TRUE(server.Events(QStringLiteral("auth")).isEmpty());
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].rcptTos,
              (QStringList{QStringLiteral("a@example.test"), QStringLiteral("b@example.test")}));
}

// The second connection begins only after the worker has been joined, so the two threads use the
// client strictly one after the other.
TEST(SmtpClientTest, OneClientServesTwoThreadsInTurn)
{
    // The sending thread and the main thread share one client under the mail lock; the socket
    // lives only between Connect and Disconnect, in the thread that made it.
    SmtpServer server(Options(TMailTls::Implicit));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, QStringLiteral("localhost"), server, TMailTls::Implicit);
    client.SetUseAuth(true);
    client.SetUsername(User);
    client.SetPassword(Password);
    QString threadError;
    std::thread worker([&] {
        try {
            client.Connect();
            client.Send(User, {QStringLiteral("thread@example.test")}, SimpleMessage);
            client.Disconnect();
        } catch (const EMailError& e) {
            threadError = e.Message();
        }
    });
    worker.join();
    // The worker stores a failure instead of letting the exception escape the thread, where it
    // would end the whole test program.
    EXPECT_TRUE(threadError.isEmpty()) << threadError.toStdString();
    EXPECT_FALSE(client.Connected());
    ASSERT_NO_THROW(client.Connect());
    EXPECT_NO_THROW(client.Send(User, {QStringLiteral("main@example.test")}, SimpleMessage));
    client.Disconnect();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].rcptTos, QStringList{QStringLiteral("thread@example.test")});
    EXPECT_EQ(mails[1].rcptTos, QStringList{QStringLiteral("main@example.test")});
}

// One certificate fault with the TLS mode it is tried under and a fragment of the error it must
// produce.
struct CertCase
{
    const char* name;
    TMailTls tls;
    ServerCert cert;
    const char* expected; // part of the error text
};

class SmtpCertificateTest : public ::testing::TestWithParam<CertCase>
{
};

// The connection fails during the TLS handshake, so the server must log neither AUTH nor MAIL.
TEST_P(SmtpCertificateTest, RefusesTheServerBeforeAnyPasswordIsSent)
{
    const CertCase& c = GetParam();
    SmtpServer server(Options(c.tls, 0, c.cert));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, QStringLiteral("127.0.0.1"), server, c.tls);
    client.SetUseAuth(true);
    client.SetUsername(User);
    client.SetPassword(Password);
    try {
        client.Connect();
        FAIL() << "Connect accepted a server it cannot trust";
    } catch (const EMailError& e) {
        EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.expected), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_FALSE(client.Connected());
    // After a failed Connect both calls throw instead of quietly opening a new connection.
    EXPECT_THROW(client.Authenticate(), EMailError);
    EXPECT_THROW(client.Send(User, {QStringLiteral("a@example.test")}, SimpleMessage), EMailError);
    EXPECT_TRUE(server.Events(QStringLiteral("auth")).isEmpty());
    EXPECT_TRUE(server.Events(QStringLiteral("mail")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, SmtpCertificateTest,
    ::testing::Values(
        CertCase{"ImplicitSelfSigned", TMailTls::Implicit, ServerCert::Untrusted, "not trusted"},
        CertCase{"StartTlsSelfSigned", TMailTls::StartTls, ServerCert::Untrusted, "not trusted"},
        CertCase{"ImplicitWrongHostName", TMailTls::Implicit, ServerCert::WrongName, "host name"}),
    [](const ::testing::TestParamInfo<CertCase>& info) { return std::string(info.param.name); });

// The fault server refuses EHLO, so the client must retry with HELO and then work with no
// extension list at all.
TEST(SmtpClientTest, FallsBackToHeloAndReadsMultiLineReplies)
{
    MailPeers::FaultServer server(QStringLiteral("no-ehlo"));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Port());
    ASSERT_NO_THROW(client.Connect());
    EXPECT_TRUE(client.UsedHeloFallback());
    EXPECT_TRUE(client.Extensions().isEmpty());
    EXPECT_NO_THROW(client.Send(User, {QStringLiteral("a@example.test")}, SimpleMessage));
    client.Disconnect();
    const QStringList lines = server.ReceivedLines();
    // At least EHLO, HELO, MAIL FROM and QUIT must be logged.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("EHLO ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("HELO ")));
    // The exact line shows that MAIL FROM carries no parameters when the server advertised no
    // extensions.
    EXPECT_EQ(lines[2], QStringLiteral("MAIL FROM:<notice@example.test>"));
    EXPECT_EQ(lines.last(), QStringLiteral("QUIT"));

    // Without EHLO there is no STARTTLS: the client must not carry on in the clear.
    client.SetTls(TMailTls::StartTls);
    EXPECT_THROW(client.Connect(), EMailError);
    EXPECT_FALSE(client.Connected());
    // The connection must be dropped before STARTTLS is ever sent.
    EXPECT_FALSE(server.ReceivedLines().contains(QStringLiteral("STARTTLS")));
}

// All three messages go over one connection, so a terminator sent in the wrong place would also
// spoil the messages after it.
TEST(SmtpClientTest, DotStuffingAndLineEndsSurviveTheTrip)
{
    SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, QStringLiteral("127.0.0.1"), server, TMailTls::None);
    client.Connect();

    struct Case
    {
        QByteArray sent;
        QByteArray received;
    };
    // Trace of the second case: "\n\n" becomes "\r\n\r\n", the bare "\r" after ".first" becomes
    // CRLF, and "no end" gets a final CRLF before the client's own end-of-data line.
    const Case cases[] = {
        // A lone dot would end the data early; a leading dot would be eaten by the server.
        {"Subject: dots\r\n\r\n.\r\n..\r\n.hidden\r\nlast line\r\n",
         "Subject: dots\r\n\r\n.\r\n..\r\n.hidden\r\nlast line\r\n"},
        // Bare line feeds and carriage returns become CRLF; a missing final line end is added.
        {"Subject: ends\n\n.first\rsecond\nno end", "Subject: ends\r\n\r\n.first\r\nsecond\r\nno end\r\n"},
        {"Subject: end dot\r\n\r\nbody\r\n.", "Subject: end dot\r\n\r\nbody\r\n.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_NO_THROW(client.Send(User, {QStringLiteral("a@example.test")}, c.sent));
    client.Disconnect();
    const auto mails = server.Messages();
    // One stored message per case, read back in file name order and compared case by case.
    ASSERT_EQ(mails.size(), static_cast<qsizetype>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mails[static_cast<qsizetype>(i)].data, cases[i].received) << "case " << i;
}

TEST(SmtpClientTest, EnvelopeAddressesCannotBreakTheCommandLine)
{
    SmtpServer server;
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, QStringLiteral("127.0.0.1"), server, TMailTls::None);
    client.Connect();
    const QString good = QStringLiteral("a@example.test");
    // CR and LF would start an extra command; a stray '>' would close the bracket early and add a
    // parameter; a stray '<' would open a second bracket.
    const QString bad[] = {
        QStringLiteral("a@example.test\r\nRCPT TO:<victim@example.test>"),
        QStringLiteral("a@example.test\nDATA"),
        QStringLiteral("a@example.test>  SIZE=1"),
        QStringLiteral("<a@example.test"),
        QStringLiteral("a@exa\rmple.test"),
    };
    // Each bad address is tried both as sender and as second recipient, after a good first one, so
    // validation must cover the whole list before anything is sent.
    for (const QString& address : bad) {
        EXPECT_THROW(client.Send(address, {good}, SimpleMessage), EMailError) << address.toStdString();
        EXPECT_THROW(client.Send(good, {good, address}, SimpleMessage), EMailError) << address.toStdString();
    }
    // An empty recipient list and an empty address are rejected as well.
    EXPECT_THROW(client.Send(good, {}, SimpleMessage), EMailError);
    EXPECT_THROW(client.Send(good, {QString()}, SimpleMessage), EMailError);
    // Nothing reached the server, and the connection is still good.
    EXPECT_TRUE(server.Events(QStringLiteral("mail")).isEmpty());
    // Rejected addresses leave the session open and usable, as the following Send proves.
    EXPECT_TRUE(client.Connected());
    EXPECT_NO_THROW(client.Send(good, {good}, SimpleMessage));
    client.Disconnect();
    EXPECT_EQ(server.Messages().size(), 1);
}

TEST(SmtpClientTest, ResetRestoresTheDefaults)
{
    SmtpClient client;
    client.SetConnectTimeout(1);
    client.SetReplyTimeout(2);
    client.SetHost(QStringLiteral("h"));
    client.SetPort(465);
    client.SetTls(TMailTls::Implicit);
    client.SetUseAuth(true);
    client.SetUsername(QStringLiteral("u"));
    client.Reset();
    // The default connect timeout is fixed at 5000, while the reply timeout is compared with the
    // class constant.
    EXPECT_EQ(client.ConnectTimeout(), 5000);
    EXPECT_EQ(client.ReplyTimeout(), SmtpClient::DefaultReplyTimeout);
    EXPECT_EQ(client.Tls(), TMailTls::None);
    EXPECT_FALSE(client.UseAuth());
    EXPECT_TRUE(client.Username().isEmpty());
    EXPECT_TRUE(client.Host().isEmpty());
    EXPECT_FALSE(client.Connected());
    // Disconnect without a connection must not throw.
    EXPECT_NO_THROW(client.Disconnect());
}

} // namespace
