// Pop3Client against a real Dovecot on loopback, plain and implicit TLS: the login that POP
// before SMTP performs, with the right and a wrong password.
#include "MailPeers.h"
#include "mail/Pop3Client.h"

#include <gtest/gtest.h>

using MailPeers::DovecotServer;

namespace {

// Suite fixture: a single POP3 server is started once for the whole suite and shared through the
// static members below. Each test then only configures its own client against that server.
class Pop3ClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FServer = new DovecotServer();
        QString error;
        // The start result and error are stored rather than asserted here; SetUp checks them, so
        // every test fails with the server's error text when the server did not start.
        FStarted = FServer->Start(&error);
        FError = error.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Resetting the pointer after delete leaves no dangling static once the suite has ended.
        delete FServer;
        FServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(FStarted) << FError; }

    // Reset comes first so nothing from an earlier round on the same client carries over. The port
    // follows the TLS mode: the implicit-TLS port for Implicit and the plain port for every other
    // mode, StartTls included.
    static void Configure(Pop3Client& client, TMailTls tls, const QString& host, const QString& password)
    {
        client.Reset();
        client.SetHost(host);
        client.SetPort(tls == TMailTls::Implicit ? FServer->Pop3sPort() : FServer->Pop3Port());
        client.SetTls(tls);
        client.SetUsername(FServer->Options().user);
        client.SetPassword(password);
    }

    static DovecotServer* FServer;
    static bool FStarted;
    static std::string FError;
};

DovecotServer* Pop3ClientTest::FServer = nullptr;
bool Pop3ClientTest::FStarted = false;
std::string Pop3ClientTest::FError;

// There are three cases: plain on the IP, implicit TLS by host name, and implicit TLS by IP. In
// each case exactly one login may succeed. The wrong-password round must throw without raising the
// server's login count.
TEST_F(Pop3ClientTest, LogsInAndQuitsWithTheRightPasswordOnly)
{
    struct Case
    {
        TMailTls tls;
        const char* host;
    };
    for (const Case& c : {Case{TMailTls::None, "127.0.0.1"}, Case{TMailTls::Implicit, "localhost"},
                          Case{TMailTls::Implicit, "127.0.0.1"}}) {
        SCOPED_TRACE(c.host);
        // The count is taken per case, so each check is relative. With the earlier cases done,
        // before is 0, then 1, then 2.
        const int before = FServer->Logins();
        Pop3Client client;
        Configure(client, c.tls, QString::fromLatin1(c.host), FServer->Options().password);
        ASSERT_NO_THROW(client.Connect());
        EXPECT_TRUE(client.Connected());
        EXPECT_NO_THROW(client.Login());
        client.Disconnect();
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(FServer->Logins(), before + 1);

        // The same client is reused; Configure's Reset clears the state of the successful round.
        Configure(client, c.tls, QString::fromLatin1(c.host), QStringLiteral("wrong"));
        ASSERT_NO_THROW(client.Connect());
        try {
            client.Login();
            // This line is reached only when Login returned normally, which is what a wrong
            // password must not do.
            ADD_FAILURE() << "a wrong password was accepted";
        } catch (const EMailError& e) {
            // The error must carry the server's -ERR reply and must not echo the password text
            // back into the message.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("-ERR"))) << e.what();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong"))) << e.what();
        }
        client.Disconnect();
        // The count is unchanged from the successful round: the refused login added nothing.
        EXPECT_EQ(FServer->Logins(), before + 1);
    }
    // Dovecot logs the end of each session: every connection said QUIT.
    EXPECT_EQ(FServer->Logouts(), 3) << FServer->Log().toStdString();
}

// Input that cannot be sent safely is refused, and so is a TLS mode that POP3 here does not
// support.
TEST_F(Pop3ClientTest, RefusesWhatCannotBeSentSafely)
{
    Pop3Client client;
    // A line break in the account or password would smuggle in another command.
    Configure(client, TMailTls::None, QStringLiteral("127.0.0.1"), QStringLiteral("secret\r\nDELE 1"));
    // Connect is left unchecked here; the expectations concern Login only.
    client.Connect();
    EXPECT_THROW(client.Login(), EMailError);
    client.SetPassword(FServer->Options().password);
    // The right password is restored, so only the username's bare LF can cause this throw. A lone
    // LF is refused just as CR LF is.
    client.SetUsername(QStringLiteral("pupil\nPASS x"));
    EXPECT_THROW(client.Login(), EMailError);
    client.Disconnect();

    EXPECT_THROW(client.Login(), EMailError); // not connected
    client.SetTls(TMailTls::StartTls);        // POP3 here knows no STARTTLS
    // Connect itself throws for StartTls and leaves the client unconnected.
    EXPECT_THROW(client.Connect(), EMailError);
    EXPECT_FALSE(client.Connected());
}

// Reset returns every setting to its default: connect timeout 5000 ms, DefaultReplyTimeout, port
// 110, no TLS and an empty username. The port goes back to 110 even though TLS was Implicit, so
// the default port does not follow the last TLS mode.
TEST(Pop3ClientResetTest, ResetRestoresTheDefaults)
{
    Pop3Client client;
    client.SetConnectTimeout(1);
    client.SetReplyTimeout(1);
    client.SetPort(995);
    client.SetTls(TMailTls::Implicit);
    client.SetUsername(QStringLiteral("u"));
    client.Reset();
    EXPECT_EQ(client.ConnectTimeout(), 5000);
    EXPECT_EQ(client.ReplyTimeout(), Pop3Client::DefaultReplyTimeout);
    EXPECT_EQ(client.Port(), 110);
    EXPECT_EQ(client.Tls(), TMailTls::None);
    EXPECT_TRUE(client.Username().isEmpty());
}

} // namespace
