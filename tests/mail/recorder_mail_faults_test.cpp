// Mail servers that misbehave: one that never speaks, one that drops the line during DATA,
// one that refuses a recipient. Each run ends within its bound with the notice recorded as
// failed; the retries then resend it as the rules say, and never more often.

#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "mail/SmtpClient.h"
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThTimeRecorder.h"

#include <gtest/gtest.h>

using namespace RecorderMail;

namespace {

// Converts a UTF-8 literal, so Japanese names can be written directly in the source.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// This short reply bound keeps the fault tests quick. Each run is expected to finish in under
// three times it, 6000 ms.
constexpr int kReplyTimeout = 2000;

// The good server refuses at RCPT any recipient matching refused*. This lets one server both
// accept notices and refuse chosen ones.
MailPeers::SmtpServerOptions refusingOptions()
{
    MailPeers::SmtpServerOptions options;
    options.refuseRcpt = QStringLiteral("refused*");
    return options;
}

class MailFaults : public ::testing::Test
{
protected:
    // Every test gets a working server. Tests that need a misbehaving peer start a FaultServer of
    // their own beside it.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(good.Start(&error)) << error.toStdString();
    }

    // A user with a stamp of 30 minutes ago whose entry notice is queued.
    TDateTime stampAndQueue(TThTimeRecorder& recorder, const QString& id, const QString& mail)
    {
        TThUserInfo& user = AddUser(recorder, id, s("利用者 ") + id, mail);
        // The stamp lies 0.5/24 of a day (30 minutes) before now. One second is added for each
        // record already present, so stamps made in one test differ. The first user gets now−30
        // min and the second gets now−30 min+1 s. That makes the second user's record the newer
        // one.
        const TDateTime entry =
            DateTime::Now() - 0.5 / 24 + recorder.ThWorkTimeInfoManager()->Count() / 86400.0;
        AddRecord(recorder, id, entry, 0);
        // The notice is only queued here; nothing is sent until RunSendThread drains the queue.
        recorder.ReserveSendStampMail(user, entry, smWorkStart);
        return entry;
    }

    // Turns retries on and caps how many times a failed notice may be resent.
    static void enableRetries(TThTimeRecorder& recorder, int limit)
    {
        recorder.ThConfigInfo()->SetSendRetryMailFlg(true);
        recorder.ThConfigInfo()->SetSendRetryLimitCount(limit);
    }

    // The good server is built with the refusing options, so any test can point the recorder at it
    // once its faulty peer has had its turn.
    MailPeers::SmtpServer good{refusingOptions()};
};

} // namespace

// Against a server that accepts the connection but never answers, the run must end within the
// bound. The notice must be marked failed and leave the queue. Later runs follow the retry rules.
TEST_F(MailFaults, SilentServerFailsTheRunWithinItsBoundAndALaterRunRetries)
{
    MailPeers::FaultServer silent(QStringLiteral("silent"));
    QString error;
    ASSERT_TRUE(silent.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(silent.Port(), kReplyTimeout);
    enableRetries(*recorder, 3);
    const TDateTime entry = stampAndQueue(*recorder, QStringLiteral("a"), QStringLiteral("a@example.jp"));

    ThreadRun run = RunSendThread(*recorder);
    ASSERT_TRUE(run.finished);
    // The bound is 3 × 2000 ms = 6000 ms. A client waiting on the silent peer without a reply
    // timeout would exceed it.
    EXPECT_LT(run.elapsedMs, 3 * kReplyTimeout);
    EXPECT_EQ(run.msgError, QString());
    TThWorkTimeInfo* w = FindRecord(*recorder, QStringLiteral("a"), entry);
    EXPECT_EQ(w->ResultSendMail(), rsWorkStartFail);
    // The queue is emptied even though the send failed. From here on, the failure lives only in
    // the record's send state.
    EXPECT_EQ(recorder->ThReserveSendStampMailList()->Count(), 0);

    // Still silent: the retry is not attempted and not counted.
    run = RunSendThread(*recorder);
    // The second run meets the same silent server. The retry counter stays 0, because an
    // unreachable server does not use up a retry.
    ASSERT_TRUE(run.finished);
    EXPECT_LT(run.elapsedMs, 3 * kReplyTimeout);
    EXPECT_EQ(w->RetryMailCountWorkStart(), 0);

    // Reachable again: sent once, and never again.
    recorder->ThConfigInfo()->SetSmtpPortNo(good.Port());
    // With the port now pointing at the good server, this run resends the failed entry notice.
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(w->ResultSendMail(), rsWorkStartSuccess);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    // The extra run sends nothing more: the success state is not due, so exactly one message
    // arrives.
    EXPECT_EQ(good.Messages().size(), 1);
}

TEST_F(MailFaults, SilentServerReleasesTheMailLockWithinAMinuteWithTheDefaultBounds)
{
    MailPeers::FaultServer silent(QStringLiteral("silent"));
    QString error;
    ASSERT_TRUE(silent.Start(&error)) << error.toStdString();
    // Uses the client's default reply timeout instead of the short one, so the default bounds
    // themselves are what must free the mail lock.
    auto recorder = MakeRecorder(silent.Port(), SmtpClient::DefaultReplyTimeout);
    const TDateTime entry = stampAndQueue(*recorder, QStringLiteral("a"), QStringLiteral("a@example.jp"));

    // The thread is given up to 90000 ms to finish but must finish in under 60000 ms.
    const ThreadRun run = RunSendThread(*recorder, 90000);
    ASSERT_TRUE(run.finished);
    EXPECT_LT(run.elapsedMs, 60000);
    EXPECT_EQ(FindRecord(*recorder, QStringLiteral("a"), entry)->ResultSendMail(), rsWorkStartFail);
}

// The server drops the connection during DATA. The notice being sent fails, and so does every
// notice after it in the same run. Both are resent once the good server is reachable.
TEST_F(MailFaults, DropDuringDataFailsThatNoticeAndTheRestOfTheRun)
{
    MailPeers::FaultServer drop(QStringLiteral("drop-during-data"));
    QString error;
    ASSERT_TRUE(drop.Start(&error)) << error.toStdString();
    auto recorder = MakeRecorder(drop.Port(), kReplyTimeout);
    enableRetries(*recorder, 3);
    const TDateTime entryA = stampAndQueue(*recorder, QStringLiteral("a"), QStringLiteral("a@example.jp"));
    const TDateTime entryB = stampAndQueue(*recorder, QStringLiteral("b"), QStringLiteral("b@example.jp"));

    // Collects the trace lines written during the run, so the number of send exceptions can be
    // counted.
    TraceGuard traces;
    const ThreadRun run = RunSendThread(*recorder);
    ASSERT_TRUE(run.finished);
    EXPECT_LT(run.elapsedMs, 3 * kReplyTimeout);
    EXPECT_EQ(run.msgError, QString());
    TThWorkTimeInfo* a = FindRecord(*recorder, QStringLiteral("a"), entryA);
    TThWorkTimeInfo* b = FindRecord(*recorder, QStringLiteral("b"), entryB);
    EXPECT_EQ(a->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(b->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(recorder->ThReserveSendStampMailList()->Count(), 0);
    // Newest first: b's message was the one cut off; a found the line gone.
    EXPECT_EQ(drop.ReceivedLines().filter(QStringLiteral("RCPT TO")).size(), 1);
    EXPECT_TRUE(drop.ReceivedLines().contains(QStringLiteral("RCPT TO:<b@example.jp>")));
    // One exception trace is written per failed notice: two notices, two traces.
    EXPECT_EQ(traces.Lines().filter(QStringLiteral("SendMail Exception:")).size(), 2);

    recorder->ThConfigInfo()->SetSmtpPortNo(good.Port());
    // Two runs are made, and together they must deliver both failed notices. The message count
    // below shows that neither went out twice.
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    ASSERT_TRUE(RunSendThread(*recorder).finished);
    EXPECT_EQ(a->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(b->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(good.Messages().size(), 2);
}

// A refused recipient fails only its own notice. The other notice in the same run is delivered.
// The refused one is then resent until the limit of 2 is reached.
TEST_F(MailFaults, RefusedRecipientFailsOnlyItsNoticeAndIsRetriedUpToTheLimit)
{
    auto recorder = MakeRecorder(good.Port(), kReplyTimeout);
    enableRetries(*recorder, 2);
    const QString refused = QStringLiteral("refused@example.jp");
    const TDateTime entryR = stampAndQueue(*recorder, QStringLiteral("r"), refused);
    const TDateTime entryG = stampAndQueue(*recorder, QStringLiteral("g"), QStringLiteral("g@example.jp"));

    ASSERT_TRUE(RunSendThread(*recorder).finished);
    TThWorkTimeInfo* r = FindRecord(*recorder, QStringLiteral("r"), entryR);
    TThWorkTimeInfo* g = FindRecord(*recorder, QStringLiteral("g"), entryG);
    EXPECT_EQ(r->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(g->ResultSendMail(), rsWorkStartSuccess);
    EXPECT_EQ(good.Messages().size(), 1);

    // Four more runs are made. With a limit of 2, only the first two of them resend to the refused
    // address; the last two send nothing for it.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RunSendThread(*recorder).finished);
    // This is the total of RCPT commands: the original send plus two retries gives 3.
    EXPECT_EQ(CountRcpt(good, refused), 3); // the first send and two retries
    EXPECT_EQ(r->RetryMailCountWorkStart(), 2);
    EXPECT_EQ(r->ResultSendMail(), rsWorkStartFail);
    EXPECT_EQ(CountRcpt(good, QStringLiteral("g@example.jp")), 1);
    // Refused sends never produce a message, so only the good user's original notice was
    // delivered.
    EXPECT_EQ(good.Messages().size(), 1);
}
