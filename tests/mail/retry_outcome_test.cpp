// A resent notice's outcome lands on the record it was resent for, also when the user holds
// two records with one entry time (a visit entered twice, older data files): each record has
// its notice resent once per run at most, and the retries end.

#include "MailPeers.h"
#include "RecorderMailFixture.h"
#include "RetryWalkStepGuard.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <string>

using namespace RecorderMail;

namespace {

std::string StateName(thResultSendMail state)
{
    switch (state) {
    case rsNone:
        return "None";
    case rsWorkStartFail:
        return "StartFail";
    case rsWorkStartSuccess:
        return "StartSuccess";
    case rsWorkFinishFail:
        return "FinishFail";
    case rsWorkFinishSuccess:
        return "FinishSuccess";
    case rsWorkBothFail:
        return "BothFail";
    case rsWorkBothSuccess:
        return "BothSuccess";
    }
    return std::to_string(state);
}

// "<state>/<entry retries>/<exit retries>" of the older, then the newer record.
std::string PairState(const TThWorkTimeInfo& older, const TThWorkTimeInfo& newer)
{
    const auto one = [](const TThWorkTimeInfo& w) {
        return StateName(w.ResultSendMail()) + '/' + std::to_string(w.RetryMailCountWorkStart()) + '/' +
               std::to_string(w.RetryMailCountWorkFinish());
    };
    return one(older) + ' ' + one(newer);
}

class RetryOutcome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MailPeers::SmtpServerOptions options;
        options.refuseRcpt = QStringLiteral("refused*");
        server = std::make_unique<MailPeers::SmtpServer>(options);
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    }

    std::unique_ptr<TThTimeRecorder> MakeRetryingRecorder() const
    {
        auto recorder = MakeRecorder(server->Port());
        recorder->ThConfigInfo()->SetSendRetryMailFlg(true);
        recorder->ThConfigInfo()->SetSendRetryLimitCount(3);
        return recorder;
    }

    qsizetype Rcpts() const { return server->Events(QStringLiteral("rcpt")).size(); }
    TDateTime HoursAgo(double h) const { return clock.NowValue() - h / 24.0; }

    ClockGuard clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    std::unique_ptr<MailPeers::SmtpServer> server;
};

} // namespace

TEST_F(RetryOutcome, EachOfTwoFailedRecordsWithOneEntryTimeIsResentOnItsOwn)
{
    struct Row
    {
        const char* name;
        bool refused; // the server refuses the user's address
        thResultSendMail state;
        double olderExit, newerExit; // hours ago; 0: none
        int olderCount, newerCount;  // retries so far in the direction due
        // Per run: "<notices tried>: <PairState after it>".
        const char* runs;
        // The first walk ends after the newer record: a record of another user is inserted
        // below it meanwhile (a touch with the clock set back), so only the newer one is resent.
        bool walkEndsAfterNewer = false;
    };
    const Row rows[] = {
        {"entry notices that go out", false, rsWorkStartFail, 0, 0, 0, 0,
         "2: StartSuccess/0/0 StartSuccess/0/0; "
         "0: StartSuccess/0/0 StartSuccess/0/0; "
         "0: StartSuccess/0/0 StartSuccess/0/0; "
         "0: StartSuccess/0/0 StartSuccess/0/0"},
        // The newer record's count, one up after its refusal, equals what the walk saw of the
        // older one.
        {"entry notices refused, one retry apart", true, rsWorkStartFail, 0, 0, 1, 0,
         "2: StartFail/2/0 StartFail/1/0; "
         "2: StartFail/3/0 StartFail/2/0; "
         "1: StartFail/3/0 StartFail/3/0; "
         "0: StartFail/3/0 StartFail/3/0"},
        {"both notices failed, all go out", false, rsWorkBothFail, 1, 1, 0, 0,
         "2: FinishFail/0/0 FinishFail/0/0; "
         "2: BothSuccess/0/0 BothSuccess/0/0; "
         "0: BothSuccess/0/0 BothSuccess/0/0; "
         "0: BothSuccess/0/0 BothSuccess/0/0"},
        {"exit notices of two exit times refused, one retry apart", true, rsWorkFinishFail, 1.5, 1, 1, 0,
         "2: FinishFail/0/2 FinishFail/0/1; "
         "2: FinishFail/0/3 FinishFail/0/2; "
         "1: FinishFail/0/3 FinishFail/0/3; "
         "0: FinishFail/0/3 FinishFail/0/3"},
        // The outcome of the newer record's exit notice goes to it, not to the older record of
        // the same entry time, count and state, whose exit time differs.
        {"exit notices of two exit times refused, the first walk cut short", true, rsWorkFinishFail, 1.5, 1,
         0, 0,
         "1: FinishFail/0/0 FinishFail/0/1; "
         "2: FinishFail/0/1 FinishFail/0/2; "
         "2: FinishFail/0/2 FinishFail/0/3; "
         "1: FinishFail/0/3 FinishFail/0/3",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto recorder = MakeRetryingRecorder();
        const QString address =
            row.refused ? QStringLiteral("refused-p@example.jp") : QStringLiteral("p@example.jp");
        AddUser(*recorder, QStringLiteral("p"), QStringLiteral("p"), address);
        const TDateTime entry = HoursAgo(3);
        const auto exitAt = [this](double h) { return h > 0 ? HoursAgo(h) : 0; };
        TThWorkTimeInfo& older =
            AddRecord(*recorder, QStringLiteral("p"), entry, exitAt(row.olderExit), row.state);
        TThWorkTimeInfo& newer =
            AddRecord(*recorder, QStringLiteral("p"), entry, exitAt(row.newerExit), row.state);
        ASSERT_NE(&older, &newer);
        if (row.state == rsWorkFinishFail) {
            older.SetRetryMailCountWorkFinish(row.olderCount);
            newer.SetRetryMailCountWorkFinish(row.newerCount);
        } else {
            older.SetRetryMailCountWorkStart(row.olderCount);
            newer.SetRetryMailCountWorkStart(row.newerCount);
        }

        std::atomic<bool> cut{false}; // set on the sending thread
        const auto cutTheFirstWalk = [&] {
            if (!row.walkEndsAfterNewer || cut.exchange(true))
                return;
            TThLockHolder data(recorder->DataLock());
            AddRecord(*recorder, QStringLiteral("q"), HoursAgo(5), 0);
        };
        RetryWalkStepGuard oneRecordPerStep(row.walkEndsAfterNewer ? 1 : 0, cutTheFirstWalk);
        std::string runs;
        for (int run = 1; run <= 4; ++run) {
            const qsizetype before = Rcpts();
            ASSERT_TRUE(RunSendThread(*recorder).finished);
            runs += (run > 1 ? "; " : "") + std::to_string(Rcpts() - before) + ": " + PairState(older, newer);
        }
        EXPECT_EQ(runs, row.runs);
        EXPECT_FALSE(recorder->HasSendRetryMail());
    }
}

// The pair as the record page makes it while the server is down: each record added, its
// notice sent at once and its failure recorded on it. Once the server is back, each record's
// notice goes out once, and nothing stays due.
TEST_F(RetryOutcome, AVisitEnteredTwiceWhileTheServerIsDownSendsOneNoticePerRecord)
{
    auto recorder = MakeRetryingRecorder();
    const TThUserInfo& user =
        AddUser(*recorder, QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("p@example.jp"));
    const TDateTime entry = HoursAgo(2);
    recorder->ThConfigInfo()->SetSmtpPortNo(ClosedPort());
    std::array<TThWorkTimeInfo*, 2> pair{};
    for (TThWorkTimeInfo*& record : pair) {
        {
            TThLockHolder data(recorder->DataLock());
            record = &AddRecord(*recorder, user.UserID(), entry, 0);
        }
        bool sent = true;
        {
            TThLockHolder mail(recorder->MailLock());
            sent = recorder->SendStampMail(user, entry, smWorkStart, true);
        }
        EXPECT_FALSE(sent);
        TThLockHolder data(recorder->DataLock());
        recorder->ThWorkTimeInfoManager()->UpdateMailSendResult(user.UserID(), smWorkStart, entry, sent);
    }
    ASSERT_NE(pair[0], pair[1]);
    EXPECT_EQ(PairState(*pair[0], *pair[1]), "StartFail/0/0 StartFail/0/0");

    recorder->ThConfigInfo()->SetSmtpPortNo(server->Port());
    for (int run = 1; run <= 4; ++run) {
        ASSERT_TRUE(RunSendThread(*recorder).finished);
        EXPECT_EQ(server->Messages().size(), 2) << "run " << run;
    }
    EXPECT_EQ(PairState(*pair[0], *pair[1]), "StartSuccess/0/0 StartSuccess/0/0");
    EXPECT_FALSE(recorder->HasSendRetryMail());
}
