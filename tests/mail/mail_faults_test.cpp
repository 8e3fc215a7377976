// Servers that misbehave: every wait ends within its bound, the failure is an EMailError, and
// the client is left disconnected (or, after a plain refusal, still usable).
#include "MailPeers.h"
#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <gtest/gtest.h>

using MailPeers::FaultServer;
using MailPeers::SmtpServer;

namespace {

// A short reply bound keeps the tests quick; the code path is the one the default bound takes.
constexpr int ReplyTimeout = 1500;
// Room for process scheduling on a loaded CI machine (sanitizer builds, parallel tests).
constexpr int Slack = 2500;

const QByteArray Message = "Subject: fault\r\n\r\nbody\r\n";
const QString From = QStringLiteral("notice@example.test");

void Configure(SmtpClient& client, int port)
{
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetReplyTimeout(ReplyTimeout);
}

class MailFaultsTest : public ::testing::Test
{
protected:
    // Loading the TLS backend takes a moment once per process; it is not a wait on a server.
    static void SetUpTestSuite() { QSslSocket::supportsSsl(); }
};

struct GreetingCase
{
    const char* mode;
    int maxMs;
};

TEST_F(MailFaultsTest, ConnectEndsWithinItsBound)
{
    // silent: never a greeting; drip: one byte a second, never a whole line (the bound is for
    // the whole reply, not per byte); close: hangs up at once.
    for (const GreetingCase c : {GreetingCase{"silent", ReplyTimeout + Slack},
                                 GreetingCase{"drip", ReplyTimeout + Slack}, GreetingCase{"close", Slack}}) {
        SCOPED_TRACE(c.mode);
        FaultServer server(QString::fromLatin1(c.mode));
        QString error;
        ASSERT_TRUE(server.Start(&error)) << error.toStdString();

        SmtpClient smtp;
        Configure(smtp, server.Port());
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(smtp.Connect(), EMailError);
        EXPECT_LT(timer.elapsed(), c.maxMs);
        EXPECT_FALSE(smtp.Connected());

        Pop3Client pop3;
        pop3.SetHost(QStringLiteral("127.0.0.1"));
        pop3.SetPort(server.Port());
        pop3.SetReplyTimeout(ReplyTimeout);
        timer.restart();
        EXPECT_THROW(pop3.Connect(), EMailError);
        EXPECT_LT(timer.elapsed(), c.maxMs);
        EXPECT_FALSE(pop3.Connected());
        EXPECT_THROW(pop3.Login(), EMailError);
    }
}

TEST_F(MailFaultsTest, NothingListeningFailsTheConnect)
{
    SmtpClient client;
    Configure(client, MailPeers::FreePort());
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Connect(), EMailError);
    EXPECT_LT(timer.elapsed(), 5000 + Slack);
    EXPECT_FALSE(client.Connected());
}

TEST_F(MailFaultsTest, BrokenDataPhaseEndsWithinItsBound)
{
    for (const char* mode : {"drop-during-data", "stall-after-data"}) {
        SCOPED_TRACE(mode);
        FaultServer server(QString::fromLatin1(mode));
        QString error;
        ASSERT_TRUE(server.Start(&error)) << error.toStdString();
        SmtpClient client;
        Configure(client, server.Port());
        ASSERT_NO_THROW(client.Connect());
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(client.Send(From, {QStringLiteral("a@example.test")}, Message), EMailError);
        EXPECT_LT(timer.elapsed(), ReplyTimeout + Slack);
        EXPECT_FALSE(client.Connected());
        // Neither a second send nor the goodbye waits on the broken connection.
        EXPECT_THROW(client.Send(From, {QStringLiteral("a@example.test")}, Message), EMailError);
        timer.restart();
        client.Disconnect();
        EXPECT_LT(timer.elapsed(), Slack);
    }
}

TEST_F(MailFaultsTest, RefusedRecipientFailsThatMessageOnly)
{
    MailPeers::SmtpServerOptions options;
    options.refuseRcpt = QStringLiteral("refused*");
    SmtpServer server(options);
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, server.Port());
    client.Connect();
    try {
        client.Send(From, {QStringLiteral("good@example.test"), QStringLiteral("refused@example.test")},
                    Message);
        FAIL() << "a refused recipient passed";
    } catch (const EMailError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("550"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("refused@example.test"))) << e.what();
    }
    // The transaction was reset: the next message on the same connection goes out alone.
    EXPECT_TRUE(client.Connected());
    EXPECT_NO_THROW(client.Send(From, {QStringLiteral("next@example.test")}, Message));
    client.Disconnect();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].rcptTos, QStringList{QStringLiteral("next@example.test")});
}

TEST_F(MailFaultsTest, ReplyInjectedBeforeTheTlsHandshakeIsRefused)
{
    FaultServer server(QStringLiteral("starttls-inject"));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    SmtpClient client;
    Configure(client, server.Port());
    client.SetTls(TMailTls::StartTls);
    try {
        client.Connect();
        FAIL() << "Connect went on after an injected reply";
    } catch (const EMailError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("before the TLS handshake"))) << e.what();
    }
    EXPECT_FALSE(client.Connected());
}

} // namespace
