// How long a card touch waits for the data lock while the sending thread walks the retries, on
// a register of 5,000 users whose 2,000,000 stamp records all lie within the last 24 hours
// (the clock was set back, as after a dead CMOS battery), with retries on.
//
// One thread runs the walk; another takes the data lock every 2 ms, as a touch does, and notes
// how long each take waited. Printed for:
//   - a run of the sending thread on an idle minute: nothing queued, nothing due, so its check
//     for pending work walks every record;
//   - HasSendRetryMail with nothing due (every failure has used its retries): the whole
//     walk, as on every idle minute;
//   - SendRetryMail with 2,000 failed notices due, the server not connected, so that every
//     resend fails at once without a network exchange and its outcome is recorded;
//   - for comparison, the former walk: one hold of the lock, each record's user found by a
//     scan of the user list and copied.
//
// Run: build/bench/bench_retry_walk
#include "mail/ThMailClients.h"
#include "mail/ThSendMailThread.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kUsers = 5000;
constexpr int kRecords = 2'000'000;
constexpr int kDue = 2000;       // failed notices with retries left, spread over the day
constexpr int kSpentEvery = 100; // every 100th record: a failure whose retries are used up
constexpr int kLimit = 3;
constexpr int kRounds = 7;
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0));

QString userId(int i)
{
    return QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
}

std::unique_ptr<TThTimeRecorder> buildRecorder()
{
    auto recorder =
        std::make_unique<TThTimeRecorder>(QStringLiteral("#NAME# #IO#"), QStringLiteral("#DATE# #TIME#"));
    TThMailClientsImpl::Install(*recorder);
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetSendRetryMailFlg(true);
    config.SetSendRetryLimitCount(kLimit);
    config.SetSmtpServer(QStringLiteral("127.0.0.1"));
    config.SetSmtpSenderMailAddress(QStringLiteral("register@example.jp"));
    for (int u = 0; u < kUsers; ++u) {
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(userId(u));
        user->SetUserName(QStringLiteral("利用者%1").arg(u));
        user->SetMail_1(QStringLiteral("user%1@example.jp").arg(u));
        recorder->ThUserInfoManager()->Add(std::move(user));
    }
    TThWorkTimeInfoManager& records = *recorder->ThWorkTimeInfoManager();
    records.Reserve(kRecords);
    const TDateTime now = DateTime::Now();
    const double span = 86000.0 / 86400.0; // within the last 24 hours
    for (int i = 0; i < kRecords; ++i) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(userId(i % kUsers));
        const TDateTime start = now - span + span * i / kRecords;
        w->SetWorkStartDateTime(start);
        w->SetWorkFinishDateTime(start + 1.0 / 86400.0);
        w->SetResultSendMail(rsWorkBothSuccess);
        if (i % kSpentEvery == 0) {
            w->SetResultSendMail(rsWorkStartFail);
            w->SetRetryMailCountWorkStart(kLimit);
        }
        records.Add(std::move(w));
    }
    return recorder;
}

void makeDue(TThTimeRecorder& recorder)
{
    TThWorkTimeInfoManager& records = *recorder.ThWorkTimeInfoManager();
    for (int k = 0; k < kDue; ++k) {
        TThWorkTimeInfo& w = *records.GetItem(k * (kRecords / kDue) + 1);
        w.SetResultSendMail(rsWorkStartFail);
        w.SetRetryMailCountWorkStart(0);
    }
}

// The walk as it was: one hold of the lock, a scan of the user list and a copy of the user for
// every record visited. Returns the number of notices due.
int formerWalk(TThTimeRecorder& recorder)
{
    TThLockHolder data(recorder.DataLock());
    const int limit = recorder.ThConfigInfo()->SendRetryLimitCount();
    const TDateTime oldest = DateTime::Now() - 1.0;
    const TThWorkTimeInfoManager& works = *recorder.ThWorkTimeInfoManager();
    int due = 0;
    for (int i = works.Count() - 1; i >= 0; --i) {
        const TThWorkTimeInfo& w = *works.GetItem(i);
        if (w.WorkStartDateTime() < oldest)
            break;
        const std::unique_ptr<TThUserInfo> user =
            recorder.ThUserInfoManager()->GetUserInfoObjectFromUserID(w.UserID());
        if (!user || (user->Mail_1().isEmpty() && user->Mail_2().isEmpty()))
            continue;
        const thResultSendMail state = w.ResultSendMail();
        if (((state == rsWorkStartFail || state == rsWorkBothFail) && w.RetryMailCountWorkStart() < limit) ||
            (state == rsWorkFinishFail && w.RetryMailCountWorkFinish() < limit))
            ++due;
    }
    return due;
}

struct Measured
{
    double walkMs = 0;
    double longestWaitMs = 0;
    int touches = 0;
};

// Runs work on this thread while another thread takes the data lock every 2 ms.
Measured measureOnce(TThTimeRecorder& recorder, const std::function<void()>& work)
{
    std::atomic<bool> stop{false};
    std::atomic<long long> longestNs{0};
    std::atomic<int> touches{0};
    std::thread toucher([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            QElapsedTimer waited;
            waited.start();
            TThLockHolder data(recorder.DataLock());
            const long long ns = waited.nsecsElapsed();
            if (ns > longestNs.load())
                longestNs.store(ns);
            touches.fetch_add(1);
        }
    });
    QElapsedTimer timer;
    timer.start();
    work();
    Measured m;
    m.walkMs = timer.nsecsElapsed() / 1e6;
    stop.store(true);
    toucher.join();
    m.longestWaitMs = longestNs.load() / 1e6;
    m.touches = touches.load();
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Rounds
{
    double walkMs = 0;        // median
    double longestWaitMs = 0; // median of each round's longest wait
    double worstWaitMs = 0;   // the longest wait of all rounds
    int touches = 0;
};

// kRounds rounds of work, each after prepare (not measured). On a busy machine a single wait
// may also include the toucher's own time off the processor, hence the median beside the worst.
Rounds measure(TThTimeRecorder& recorder, const std::function<void()>& work,
               const std::function<void()>& prepare = {})
{
    std::vector<double> walks;
    std::vector<double> waits;
    Rounds r;
    for (int round = 0; round < kRounds; ++round) {
        if (prepare)
            prepare();
        const Measured m = measureOnce(recorder, work);
        walks.push_back(m.walkMs);
        waits.push_back(m.longestWaitMs);
        r.worstWaitMs = std::max(r.worstWaitMs, m.longestWaitMs);
        r.touches += m.touches;
    }
    r.walkMs = median(walks);
    r.longestWaitMs = median(waits);
    return r;
}

void print(const char* what, const Rounds& r)
{
    std::printf("  %-42s %9.1f ms   longest touch wait %7.2f ms (worst %7.2f ms, %d touches)\n", what,
                r.walkMs, r.longestWaitMs, r.worstWaitMs, r.touches);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each resend that fails while not connected writes a trace; 2,000 of them are no news.
    QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
    DateTime::SetClock([] { return kNow; });
    auto recorder = buildRecorder();
    std::printf("retry walk, %d users, %d records within 24 hours, retries on (limit %d)\n", kUsers, kRecords,
                kLimit);

    const Rounds thread = measure(*recorder, [&] {
        auto* run = new TThSendMailThread(*recorder);
        run->start();
        run->wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    print("sending thread, idle minute:", thread);

    bool any = true;
    const Rounds idle = measure(*recorder, [&] { any = recorder->HasSendRetryMail(); });
    print("HasSendRetryMail, nothing due:", idle);
    if (any) {
        std::fprintf(stderr, "a retry was due where none should be\n");
        return 1;
    }

    const auto prepareDue = [&] { makeDue(*recorder); };
    const Rounds found = measure(
        *recorder, [&] { any = recorder->HasSendRetryMail(); }, prepareDue);
    print("HasSendRetryMail, 2,000 due:", found);
    {
        TThLockHolder mail(recorder->MailLock());
        const Rounds send = measure(
            *recorder, [&] { recorder->SendRetryMail(); }, prepareDue);
        print("SendRetryMail, 2,000 due, not connected:", send);
    }
    int counted = 0;
    for (const auto& w : *recorder->ThWorkTimeInfoManager())
        counted += w->ResultSendMail() == rsWorkStartFail && w->RetryMailCountWorkStart() == 1;
    if (!any || counted != kDue) {
        std::fprintf(stderr, "the due retries were not all tried (%d of %d)\n", counted, kDue);
        return 1;
    }

    // Once only: it takes tens of seconds.
    int formerDue = -1;
    const Measured former = measureOnce(*recorder, [&] { formerDue = formerWalk(*recorder); });
    std::printf("  %-42s %9.1f ms   longest touch wait %7.2f ms (one round)\n",
                "former walk (one hold, scan and copy):", former.walkMs, former.longestWaitMs);
    const double now = std::max({thread.worstWaitMs, idle.worstWaitMs, found.worstWaitMs, 1e-3});
    std::printf(
        "  longest touch wait of an idle minute's walk, former / now (worst): %.0f; target now <= 50 ms\n",
        former.longestWaitMs / now);
    DateTime::SetClock({});
    return formerDue == kDue ? 0 : 1;
}
