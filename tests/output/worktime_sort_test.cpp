// The stamp-record list's column sort: every key gives the order of comparing through the
// collator (case-blind), both directions, and a record whose user is missing sorts as if the
// user's texts were empty instead of crashing.
#include "output/CsvExport.h"
#include "output/TextCollation.h"
#include "output/WorkTimeInfoSort.h"
#include "records/DateTime.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One group, four users and eight records are set up. Two records refer to the user ID "gone",
// which no user has, and u1 and u3 each appear twice, so every key has ties.
class WorkTimeSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only group 1 is registered; the users given group 0 refer to no added group.
        auto group = std::make_unique<TThGroupInfo>();
        group->SetGroupID(1);
        group->SetGroupName(QStringLiteral("b組"));
        recorder.ThGroupInfoManager()->Add(std::move(group));
        // The names alpha and ALPHA, the IDs u1 and U2, and the empty mail fields give keys that
        // differ only in case, or that are empty.
        const struct
        {
            const char* id;
            const char* name;
            int group;
            const char* mail1;
            const char* mail2;
        } users[] = {{"u1", "Beta", 1, "Z@example.jp", ""},
                     {"U2", "alpha", 0, "a@example.jp", "y@example.jp"},
                     {"u3", "ALPHA", 1, "", "b@example.jp"},
                     {"x4", "いとう", 0, "m@example.jp", "c@example.jp"}};
        for (const auto& u : users) {
            auto user = std::make_unique<TThUserInfo>();
            user->SetUserID(QString::fromUtf8(u.id));
            user->SetUserName(QString::fromUtf8(u.name));
            user->SetGroupID(u.group);
            user->SetMail_1(QString::fromUtf8(u.mail1));
            user->SetMail_2(QString::fromUtf8(u.mail2));
            recorder.ThUserInfoManager()->Add(std::move(user));
        }
        const char* ids[] = {"u3", "gone", "u1", "x4", "U2", "u1", "gone", "u3"};
        int n = 0;
        for (const char* id : ids) {
            auto w = std::make_unique<TThWorkTimeInfo>();
            w->SetUserID(QString::fromUtf8(id));
            // Records 0, 3 and 6 get a zero start; the others get day 1 + (7n) mod 11, so n = 2
            // gives day 4. Only odd n gets a finish, on day 20 − n, so n = 1 gives day 19.
            w->SetWorkStartDateTime(n % 3 == 0 ? 0 : DateTime::EncodeDateTime(2026, 12, 1 + (7 * n) % 11, 9));
            w->SetWorkFinishDateTime(n % 2 == 0 ? 0 : DateTime::EncodeDateTime(2026, 12, 20 - n, 17));
            // Records 0 and 4 get "Note", records 1 and 5 get "note", and the rest are empty, so
            // the Etc key has ties by case as well.
            w->SetEtc(n % 4 == 0 ? QStringLiteral("Note")
                                 : (n % 4 == 1 ? QStringLiteral("note") : QString()));
            w->SetModifyFlg(n == 5);
            list.Add(std::move(w));
            ++n;
        }
        // The Etc key is read through GetEtcWithAutoInputData with this setting on.
        recorder.ThConfigInfo()->SetUseAutoInputEtcData(true);
    }

    // The key of a comparer as the list shows it.
    QString TextKey(TWorkTimeInfoComparer comparer, const TThWorkTimeInfo& w) const
    {
        auto user = recorder.ThUserInfoManager()->GetUserInfoObjectFromUserID(w.UserID());
        switch (comparer) {
        case CompareWorkTimeInfoByUserID:
            return w.UserID();
        case CompareWorkTimeInfoByUserName:
            return user ? user->UserName() : QString();
        case CompareWorkTimeInfoByGroupName:
            return user ? recorder.ThGroupInfoManager()->GetGroupName(user->GroupID()) : QString();
        case CompareWorkTimeInfoByMail_1:
            return user ? user->Mail_1() : QString();
        case CompareWorkTimeInfoByMail_2:
            return user ? user->Mail_2() : QString();
        case CompareWorkTimeInfoByEtc:
            return GetEtcWithAutoInputData(w, true);
        default:
            return {};
        }
    }

    // Start and finish are compared as numbers, so ascending puts the zero times first. Every
    // other key goes through the collator.
    int Compare(TWorkTimeInfoComparer comparer, const TThWorkTimeInfo& a, const TThWorkTimeInfo& b) const
    {
        if (comparer == CompareWorkTimeInfoByWorkStart || comparer == CompareWorkTimeInfoByWorkFinish) {
            const double x =
                comparer == CompareWorkTimeInfoByWorkStart ? a.WorkStartDateTime() : a.WorkFinishDateTime();
            const double y =
                comparer == CompareWorkTimeInfoByWorkStart ? b.WorkStartDateTime() : b.WorkFinishDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return collation.Compare(TextKey(comparer, a), TextKey(comparer, b));
    }

    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    TThWorkTimeInfoManager list;
    TTextCollation collation;
};

TEST_F(WorkTimeSortTest, EveryKeyOrdersAsTheCollatorInBothDirections)
{
    // Every comparer from UserID to Etc is taken by casting each integer in that range.
    for (int c = CompareWorkTimeInfoByUserID; c <= CompareWorkTimeInfoByEtc; ++c) {
        const auto comparer = static_cast<TWorkTimeInfoComparer>(c);
        for (bool ascending : {true, false}) {
            // The same list is sorted again and again, so each sort starts from the previous
            // order.
            SortWorkTimeInfoList(list, comparer, ascending, recorder);
            ASSERT_EQ(list.Count(), 8);
            for (int i = 1; i < list.Count(); ++i) {
                const int order = Compare(comparer, *list.GetItem(i - 1), *list.GetItem(i));
                // Only neighbouring rows are checked, and ties pass either way, so stability is
                // not tested.
                EXPECT_TRUE(ascending ? order <= 0 : order >= 0)
                    << "key " << c << (ascending ? " ascending" : " descending") << " at row " << i;
            }
        }
    }
}

TEST_F(WorkTimeSortTest, LettersDifferingOnlyInCaseCompareEqual)
{
    EXPECT_EQ(collation.Compare(QStringLiteral("alpha"), QStringLiteral("ALPHA")), 0);
    EXPECT_LT(collation.Compare(QStringLiteral("alpha"), QStringLiteral("Beta")), 0);
    const std::vector<int> ranks =
        collation.Ranks({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a")});
    // With case ignored, A and a share rank 0 and b gets 1.
    EXPECT_EQ(ranks, (std::vector<int>{1, 0, 0}));
    const std::vector<int> exact =
        collation.Ranks({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a")}, true);
    // With exact ranking, A and a get distinct ranks, and b moves to 2.
    EXPECT_EQ(exact[0], 2);
    EXPECT_NE(exact[1], exact[2]);
}

} // namespace
