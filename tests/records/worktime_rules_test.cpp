// The stamping rules of a card touch and the ordered insertion of stamp records.
#include "records/ThWorkTimeInfoManager.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The exact texts the two Regist methods put in their message argument when they refuse a stamp;
// the tests compare whole strings.
const QString kEntryRefused = QStringLiteral("退室処理が行われていないため\r\n入室処理を行えません");
const QString kExitRefused = QStringLiteral("入室処理が行われていないため\r\n退室処理を行えません");

// Day counts: the calendar plays no part in the rules, only the numbers do.
constexpr double D1_0900 = 45000.375;
// One day is 1.0 and an hour is 1/24, so D1_0900 is 45000 + 9/24 = 45000.375 and D2 is the day
// after.
constexpr double D1_1000 = 45000.0 + 10.0 / 24;
constexpr double D1_1700 = 45000.0 + 17.0 / 24;
constexpr double D2_0800 = 45001.0 + 8.0 / 24;
constexpr double D2_0900 = 45001.375;

// One stamp record as the case tables write it: a finish of 0 means no exit was stamped, and a
// start of 0 means no entry was stamped.
struct Rec
{
    const char* user;
    double start;
    double finish;
};

// Adds through Add in the given order, without the insertion rules, so a test can build any list,
// sorted or not.
void Fill(TThWorkTimeInfoManager& list, const std::vector<Rec>& recs)
{
    for (const Rec& r : recs) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(QString::fromLatin1(r.user));
        w->SetWorkStartDateTime(r.start);
        w->SetWorkFinishDateTime(r.finish);
        list.Add(std::move(w));
    }
}

// The Rec pointers point into names, so names must outlive the result. It is filled in full before
// any pointer is taken, so later push_back calls cannot move it under them.
std::vector<Rec> Snapshot(const TThWorkTimeInfoManager& list, std::vector<QByteArray>& names)
{
    names.clear();
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.GetItem(i)->UserID().toLatin1());
    std::vector<Rec> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back({names[static_cast<size_t>(i)].constData(), list.GetItem(i)->WorkStartDateTime(),
                       list.GetItem(i)->WorkFinishDateTime()});
    return out;
}

// Compares the user texts by content rather than by pointer and the times exactly, position by
// position, so order counts.
bool Same(const std::vector<Rec>& a, const std::vector<Rec>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (QByteArray(a[i].user) != QByteArray(b[i].user) || a[i].start != b[i].start ||
            a[i].finish != b[i].finish)
            return false;
    return true;
}

// One stamp for user "A" at time: the list before it, whether it is accepted, and the list after,
// which also shows where an entry was placed.
struct RuleCase
{
    const char* name;
    std::vector<Rec> before;
    bool exit; // false: entry rule, true: exit rule
    double time;
    bool accepted;
    std::vector<Rec> after; // the list afterwards
};

} // namespace

TEST(WorkTimeRules, EntryAndExitFollowTheRecordsOfTheUser)
{
    // Entries are placed by start time. The entry rule is refused by any open record of A, while
    // the exit rule looks only at A's newest record that has an entry time and closes it only when
    // its exit is 0.
    const std::vector<RuleCase> cases = {
        {"entry without records is inserted", {}, false, D1_0900, true, {{"A", D1_0900, 0}}},
        {"second entry before an exit is refused",
         {{"A", D1_0900, 0}},
         false,
         D1_1000,
         false,
         {{"A", D1_0900, 0}}},
        {"entry refused while an older record is open, newest complete",
         {{"A", D1_0900, 0}, {"A", D1_1000, D1_1700}},
         false,
         D2_0800,
         false,
         {{"A", D1_0900, 0}, {"A", D1_1000, D1_1700}}},
        {"entry of another user is not hindered",
         {{"B", D1_0900, 0}},
         false,
         D1_1000,
         true,
         {{"B", D1_0900, 0}, {"A", D1_1000, 0}}},
        {"user IDs compare case-sensitively",
         {{"a", D1_0900, 0}},
         false,
         D1_1000,
         true,
         {{"a", D1_0900, 0}, {"A", D1_1000, 0}}},
        {"entry earlier than stored records goes first",
         {{"B", D1_1000, D1_1700}},
         false,
         D1_0900,
         true,
         {{"A", D1_0900, 0}, {"B", D1_1000, D1_1700}}},
        {"exit without records is refused", {{"B", D1_0900, 0}}, true, D1_1000, false, {{"B", D1_0900, 0}}},
        {"exit closes the open record", {{"A", D1_0900, 0}}, true, D1_1700, true, {{"A", D1_0900, D1_1700}}},
        {"exit refused when the newest record is complete, even with an older open one",
         {{"A", D1_0900, 0}, {"A", D1_1000, D1_1700}},
         true,
         D2_0800,
         false,
         {{"A", D1_0900, 0}, {"A", D1_1000, D1_1700}}},
        {"exit passes over an exit-only record and closes the older open one",
         {{"A", 0, 0}, {"A", 0, D1_1000}},
         true,
         D1_1700,
         true,
         {{"A", 0, D1_1700}, {"A", 0, D1_1000}}},
        {"exit earlier than the entry is stored unchanged",
         {{"A", D2_0900, 0}},
         true,
         D1_0900,
         true,
         {{"A", D2_0900, D1_0900}}},
        {"exit closes the newest open record of the user",
         {{"A", D1_0900, 0}, {"B", D1_1000, 0}, {"A", D2_0800, 0}},
         true,
         D2_0900,
         true,
         {{"A", D1_0900, 0}, {"B", D1_1000, 0}, {"A", D2_0800, D2_0900}}},
    };

    // Each case gets a fresh list. msg starts as a marker, so the test can see that an accepted
    // stamp leaves the message as it was.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TThWorkTimeInfoManager list;
        Fill(list, c.before);
        const QString untouched = QStringLiteral("untouched");
        QString msg = untouched;
        // The stamp is always for "A"; records of other users are there only to check that they do
        // not count.
        const bool ok = c.exit ? list.RegistWorkTimeFinish(QStringLiteral("A"), c.time, msg)
                               : list.RegistWorkTimeStart(QStringLiteral("A"), c.time, msg);
        EXPECT_EQ(ok, c.accepted);
        if (c.accepted)
            EXPECT_EQ(msg, untouched);
        else
            EXPECT_EQ(msg, c.exit ? kExitRefused : kEntryRefused);
        std::vector<QByteArray> names;
        // names keeps the texts the snapshot points into alive until Same has compared them.
        EXPECT_TRUE(Same(Snapshot(list, names), c.after));
    }
}

TEST(WorkTimeRules, NewEntryRecordHasOnlyItsUserAndEntryTime)
{
    TThWorkTimeInfoManager list;
    QString msg;
    ASSERT_TRUE(list.RegistWorkTimeStart(QStringLiteral("S1"), D1_0900, msg));
    const TThWorkTimeInfo& w = *list.GetItem(0);
    EXPECT_EQ(w.UserID(), QStringLiteral("S1"));
    EXPECT_EQ(w.WorkStartDateTime(), D1_0900);
    EXPECT_EQ(w.WorkFinishDateTime(), 0.0);
    EXPECT_TRUE(w.Etc().isEmpty());
    EXPECT_FALSE(w.ModifyFlg());
    EXPECT_EQ(w.ModifyDateTime(), 0.0);
    EXPECT_EQ(w.ResultSendMail(), rsNone);
    EXPECT_EQ(w.RetryMailCountWorkStart(), 0);
    EXPECT_EQ(w.RetryMailCountWorkFinish(), 0);
    // S2 has no records at all, so it has no open record either.
    EXPECT_FALSE(list.ExistsWorkTimeNotCompleteData(QStringLiteral("S2")));
    EXPECT_TRUE(list.ExistsWorkTimeNotCompleteData(QStringLiteral("S1")));
    // An exit only changes the exit time.
    list.GetItem(0)->SetEtc(QStringLiteral("メモ"));
    list.GetItem(0)->SetResultSendMail(rsWorkStartSuccess);
    // w still refers to item 0: the exit closes that record in place, so the note and mail result
    // set before it are kept.
    ASSERT_TRUE(list.RegistWorkTimeFinish(QStringLiteral("S1"), D1_1700, msg));
    EXPECT_EQ(w.Etc(), QStringLiteral("メモ"));
    EXPECT_EQ(w.ResultSendMail(), rsWorkStartSuccess);
    EXPECT_FALSE(list.ExistsWorkTimeNotCompleteData(QStringLiteral("S1")));
}

TEST(WorkTimeRules, OpenRecordTestTruncatesTheExitTimeToWholeDays)
{
    // An exit time below one day (a bare time of day) counts as "not left" for the entry rule,
    // while the exit rule only closes exit times that are exactly 0.
    TThWorkTimeInfoManager list;
    // Worked through: a finish of 0.5 truncates to 0 whole days, so the record counts as open and
    // the entry is refused. The exit rule sees 0.5 as not 0, finds nothing to close, and refuses
    // too.
    Fill(list, {{"A", D1_0900, 0.5}});
    EXPECT_TRUE(list.ExistsWorkTimeNotCompleteData(QStringLiteral("A")));
    QString msg;
    EXPECT_FALSE(list.RegistWorkTimeStart(QStringLiteral("A"), D2_0800, msg));
    EXPECT_FALSE(list.RegistWorkTimeFinish(QStringLiteral("A"), D2_0800, msg));
}

TEST(WorkTimeRules, InsertionIndexPutsEqualEntryTimesAfterTheStoredOnes)
{
    TThWorkTimeInfoManager list;
    EXPECT_EQ(list.GetWorkTimeDataInsertIndex(D1_0900), 0);
    Fill(list, {{"A", D1_0900, 0}, {"B", D1_1000, 0}, {"C", D1_1000, 0}, {"D", D2_0800, 0}});
    // Starts here are 0900, 1000, 1000 and the next day's 0800. An entry at 1000 goes after both
    // stored 1000 records (index 3), one at 0900 goes after the stored 0900 (index 1), and an
    // empty list gives 0.
    EXPECT_EQ(list.GetWorkTimeDataInsertIndex(D1_1000), 3);
    EXPECT_EQ(list.GetWorkTimeDataInsertIndex(D1_0900 - 1), 0);
    EXPECT_EQ(list.GetWorkTimeDataInsertIndex(D2_0900), 4);
    EXPECT_EQ(list.GetWorkTimeDataInsertIndex(D1_0900), 1);

    TThWorkTimeInfo given;
    given.SetUserID(QStringLiteral("E"));
    given.SetWorkStartDateTime(D1_1000);
    given.SetEtc(QStringLiteral("手入力"));
    given.SetModifyFlg(true);
    given.SetResultSendMail(rsWorkBothFail);
    given.SetRetryMailCountWorkFinish(4);
    QString msg = QStringLiteral("kept");
    // The stored record takes its user ID from the record given, not from the first argument. It
    // is placed by its start time, at index 3 as above, and keeps every field set on it.
    ASSERT_TRUE(list.RegistWorkTimeObject(QStringLiteral("ignored"), given, msg));
    EXPECT_EQ(msg, QStringLiteral("kept"));
    ASSERT_EQ(list.Count(), 5);
    const TThWorkTimeInfo* stored = list.GetItem(3);
    EXPECT_NE(stored, &given); // a copy: the caller keeps its record
    EXPECT_EQ(stored->UserID(), QStringLiteral("E"));
    EXPECT_EQ(stored->Etc(), QStringLiteral("手入力"));
    EXPECT_TRUE(stored->ModifyFlg());
    EXPECT_EQ(stored->ResultSendMail(), rsWorkBothFail);
    EXPECT_EQ(stored->RetryMailCountWorkFinish(), 4);
    // Changing the caller's record afterwards does not reach the stored copy.
    given.SetEtc(QStringLiteral("changed later"));
    EXPECT_EQ(stored->Etc(), QStringLiteral("手入力"));
}

TEST(WorkTimeRules, CloneCopiesEveryRecordInOrder)
{
    TThWorkTimeInfoManager list;
    // Clone keeps the list's order even when it is unsorted, and gives new records, so a change
    // made to the copy leaves the original alone.
    Fill(list, {{"B", D1_1000, 0}, {"A", D1_0900, D1_1700}}); // Add keeps any order
    auto copy = list.Clone();
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->GetItem(0)->UserID(), QStringLiteral("B"));
    EXPECT_EQ(copy->GetItem(1)->WorkFinishDateTime(), D1_1700);
    EXPECT_NE(copy->GetItem(0), list.GetItem(0));
    copy->GetItem(0)->SetUserID(QStringLiteral("Z"));
    EXPECT_EQ(list.GetItem(0)->UserID(), QStringLiteral("B"));
}
