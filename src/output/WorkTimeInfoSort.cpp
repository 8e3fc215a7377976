/*
 * Sorts the stamp-record list by giving each record a numeric key plus its original index, sorting
 * those pairs, then rebuilding the list in the resulting order. Time keys are used as they are.
 * For text keys each record's text goes into a table of distinct texts, the table is ranked once
 * through the collation, and each record takes its text's rank. Texts taken from users, groups and
 * settings are read under the recorder's data lock, and user texts are cached per user ID.
 */
#include "output/WorkTimeInfoSort.h"

#include "output/CsvExport.h"
#include "output/TextCollation.h"
#include "output/UserLookup.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One record's key (a time, or its text's rank as a double) with the record's position before
// sorting.
struct TSortEntry
{
    double key;
    int index;
};

// The keys whose text comes from the user record rather than from the stamp record itself.
bool IsUserText(TWorkTimeInfoComparer comparer)
{
    switch (comparer) {
    case CompareWorkTimeInfoByUserName:
    case CompareWorkTimeInfoByGroupName:
    case CompareWorkTimeInfoByMail_1:
    case CompareWorkTimeInfoByMail_2:
        return true;
    default:
        return false;
    }
}

// Gives every distinct text an index, so that each is ranked once.
class TDistinctTexts
{
public:
    // Appends a text the first time it is seen: "x", "y", "x" get indices 0, 1, 0, and Texts()
    // holds "x", "y" in the order that Ranks' result follows.
    int IndexOf(const QString& text)
    {
        const auto found = FIndex.constFind(text);
        if (found != FIndex.cend())
            return *found;
        const int index = static_cast<int>(FTexts.size());
        FIndex.insert(text, index);
        FTexts.push_back(text);
        return index;
    }
    const std::vector<QString>& Texts() const { return FTexts; }

private:
    QHash<QString, int> FIndex;
    std::vector<QString> FTexts;
};

} // namespace

// The list is emptied into items first, so each Add below appends in the new order.
void ReorderWorkTimeInfoList(TThWorkTimeInfoManager& list, const std::vector<int>& order)
{
    const int count = list.Count();
    std::vector<std::unique_ptr<TThWorkTimeInfo>> items(static_cast<size_t>(count));
    // Taken from the end, each extraction is constant time.
    for (int i = count - 1; i >= 0; --i)
        items[static_cast<size_t>(i)] = list.Extract(i);
    // Each old index must appear once; order {2, 0, 1} on records A, B, C gives C, A, B.
    for (int old : order)
        list.Add(std::move(items[static_cast<size_t>(old)]));
}

void SortWorkTimeInfoList(TThWorkTimeInfoManager& list, TWorkTimeInfoComparer comparer, bool ascending,
                          TThTimeRecorder& recorder)
{
    const int count = list.Count();
    std::vector<TSortEntry> entries(static_cast<size_t>(count));

    // Time keys need neither the lock nor the text table.
    if (comparer == CompareWorkTimeInfoByWorkStart || comparer == CompareWorkTimeInfoByWorkFinish) {
        for (int i = 0; i < count; ++i) {
            const TThWorkTimeInfo& w = *list.GetItem(i);
            const double t =
                comparer == CompareWorkTimeInfoByWorkStart ? w.WorkStartDateTime() : w.WorkFinishDateTime();
            // A damaged file can hold a time that is not a number; it must not break the sort's
            // ordering, so it sorts first.
            entries[static_cast<size_t>(i)] = {std::isnan(t) ? -HUGE_VAL : t, i};
        }
    } else {
        TDistinctTexts texts;
        std::vector<int> textOf(static_cast<size_t>(count));
        {
            // The lock covers every read of users, groups and settings and is released before
            // ranking, which touches only the collected texts.
            TThLockHolder lock(recorder.DataLock());
            if (IsUserText(comparer)) {
                const TUserLookup users(*recorder.ThUserInfoManager());
                const TThGroupInfoManager& groups = *recorder.ThGroupInfoManager();
                // Thousands of records share one user: each user ID is looked at once.
                QHash<QString, int> textOfUser;
                for (int i = 0; i < count; ++i) {
                    const QString& id = list.GetItem(i)->UserID();
                    auto found = textOfUser.constFind(id);
                    if (found == textOfUser.cend()) {
                        QString text;
                        // A missing user leaves the text empty, and the empty text takes its own
                        // index like any other.
                        if (const TThUserInfo* user = users.Find(id)) {
                            switch (comparer) {
                            case CompareWorkTimeInfoByUserName:
                                text = user->UserName();
                                break;
                            case CompareWorkTimeInfoByGroupName:
                                text = groups.GetGroupName(user->GroupID());
                                break;
                            case CompareWorkTimeInfoByMail_1:
                                text = user->Mail_1();
                                break;
                            // Only Mail_2 reaches here, since IsUserText admits just four keys.
                            default:
                                text = user->Mail_2();
                                break;
                            }
                        }
                        found = textOfUser.insert(id, texts.IndexOf(text));
                    }
                    textOf[static_cast<size_t>(i)] = *found;
                }
            } else if (comparer == CompareWorkTimeInfoByEtc) {
                // A list-wide setting, read once outside the loop.
                const bool autoTags = recorder.ThConfigInfo()->UseAutoInputEtcData();
                for (int i = 0; i < count; ++i)
                    textOf[static_cast<size_t>(i)] =
                        texts.IndexOf(GetEtcWithAutoInputData(*list.GetItem(i), autoTags));
            } else {
                // The remaining key ranks each record's own user ID.
                for (int i = 0; i < count; ++i)
                    textOf[static_cast<size_t>(i)] = texts.IndexOf(list.GetItem(i)->UserID());
            }
        }
        // Without the exact tie break, texts the collation finds equal (for example, ones
        // differing only in letter case) share a rank, so their records have equal keys.
        const std::vector<int> ranks = TTextCollation().Ranks(texts.Texts());
        for (int i = 0; i < count; ++i)
            entries[static_cast<size_t>(i)] = {
                static_cast<double>(ranks[static_cast<size_t>(textOf[static_cast<size_t>(i)])]), i};
    }

    // std::sort is not stable, so the records with equal keys come out in no set order. Descending
    // order flips the comparison rather than reversing the result.
    if (ascending)
        std::sort(entries.begin(), entries.end(),
                  [](const TSortEntry& a, const TSortEntry& b) { return a.key < b.key; });
    else
        std::sort(entries.begin(), entries.end(),
                  [](const TSortEntry& a, const TSortEntry& b) { return a.key > b.key; });

    // order[i] is the old index of the record that goes to place i.
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].index;
    ReorderWorkTimeInfoList(list, order);
}
