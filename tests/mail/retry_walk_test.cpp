// The retry walk over a stamp list that the main thread changes while the walk has given the
// data lock back: whatever the change, no notice is collected twice in one walk.

#include "RecorderMailFixture.h"
#include "RetryWalkStepGuard.h"
#include "mail/RetryWalk.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace RecorderMail;

namespace {

// The collected notices as "user@hours-ago", in the order collected.
QStringList Collected(const std::vector<TRetryNotice>& due, TDateTime now)
{
    QStringList names;
    for (const TRetryNotice& retry : due)
        names << retry.User->UserID() + QLatin1Char('@') +
                     QString::number(qRound((now - retry.EntryTime) * 24.0));
    return names;
}

// The record dialog's edit: the stored record is taken out and a copy with the dialog's
// entry time inserted by its time, its send state and retry counts kept.
void EditEntryAsTheRecordDialogDoes(TThTimeRecorder& recorder, const TThWorkTimeInfo& record, TDateTime entry)
{
    TThWorkTimeInfoManager& works = *recorder.ThWorkTimeInfoManager();
    std::unique_ptr<TThWorkTimeInfo> updated = record.Clone();
    updated->SetWorkStartDateTime(entry);
    const std::unique_ptr<TThWorkTimeInfo> stored = works.Extract(works.IndexOf(&record));
    QString msg;
    ASSERT_TRUE(works.RegistWorkTimeObject(updated->UserID(), *updated, msg)) << msg.toStdString();
}

} // namespace

TEST(RetryWalk, CollectsNoNoticeTwiceWhateverChangesBetweenSteps)
{
    ClockGuard clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    const TDateTime now = clock.NowValue();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString dataFile = dir.filePath(QStringLiteral("access.dat"));
    const auto hoursAgo = [now](double h) { return now - h / 24.0; };
    struct Case
    {
        const char* name;
        std::function<void(TThTimeRecorder&)> change; // after u4 and u3 are collected
        const char* collected;
    };
    const Case cases[] = {
        {"nothing changes", [](TThTimeRecorder&) {}, "u4@4 u3@8 u2@12 u1@16 u0@20"},
        // Above the walk: not walked, and the walk goes on.
        {"a touch appends a record",
         [&](TThTimeRecorder& r) { AddRecord(r, QStringLiteral("u1"), hoursAgo(1), 0, rsWorkStartFail); },
         "u4@4 u3@8 u2@12 u1@16 u0@20"},
        // u4's record, collected already, comes back below the walk as an edited copy.
        {"the record dialog moves a collected record below the walk",
         [&](TThTimeRecorder& r) {
             EditEntryAsTheRecordDialogDoes(r, *FindRecord(r, QStringLiteral("u4"), hoursAgo(4)),
                                            hoursAgo(18));
         },
         "u4@4 u3@8"},
        // Every record is another object with the same contents.
        {"the same data set is restored",
         [](TThTimeRecorder& r) {
             const std::unique_ptr<TThWorkTimeInfoManager> loaded = r.ThWorkTimeInfoManager()->Clone();
             r.ThWorkTimeInfoManager()->SwapItems(*loaded);
         },
         "u4@4 u3@8"},
        // The list is emptied and filled again from the file, as it was saved.
        {"the data file is read again", [&](TThTimeRecorder& r) { ASSERT_TRUE(r.LoadFromFile(dataFile)); },
         "u4@4 u3@8"},
        // The records below the walk move down by one: u3's would come next again.
        {"a user is deleted with their records",
         [](TThTimeRecorder& r) { ASSERT_TRUE(r.DeleteUserInfoAndWorkTimeData(QStringLiteral("u2"))); },
         "u4@4 u3@8"},
        // A touch whose clock stands 18 hours back: its record goes in below the walk.
        {"a touch with the clock set back",
         [&](TThTimeRecorder& r) {
             QString msg;
             ASSERT_TRUE(
                 r.ThWorkTimeInfoManager()->RegistWorkTimeStart(QStringLiteral("u5"), hoursAgo(18), msg))
                 << msg.toStdString();
         },
         "u4@4 u3@8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = MakeRecorder(ClosedPort());
        recorder->ThConfigInfo()->SetSendRetryMailFlg(true);
        recorder->ThConfigInfo()->SetSendRetryLimitCount(3);
        for (int i = 0; i < 5; ++i) {
            const QString id = QStringLiteral("u%1").arg(i);
            AddUser(*recorder, id, id, id + QStringLiteral("@example.jp"));
            AddRecord(*recorder, id, hoursAgo(20 - 4 * i), 0, rsWorkStartFail);
        }
        ASSERT_TRUE(recorder->SaveToFile(dataFile));
        int step = 0;
        RetryWalkStepGuard steps(1, [&] {
            if (++step != 2)
                return;
            TThLockHolder data(recorder->DataLock());
            c.change(*recorder);
        });

        EXPECT_EQ(Collected(CollectDueRetries(*recorder), now).join(QLatin1Char(' ')).toStdString(),
                  c.collected);
    }
}
