/*
 * Filters the stored stamp records into a listed copy, and deletes the stored records that match
 * chosen rows of that copy. Filtering is one pass over the stored records under the data lock. It
 * tests the per-record note and date conditions first, then the per-user conditions. Verdicts are
 * cached per user ID and per note text in hash tables, so a repeated user or note is judged once.
 * Deletion counts the keys of the chosen rows, walks the stored list backwards once to mark the
 * last matching records, and removes them in a single RemoveIf.
 */
#include "admin/WorkTimeInfoSearch.h"

#include "admin/StoredTextCondition.h"
#include "output/UserLookup.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QHash>
#include <cmath>
#include <unordered_set>

namespace {

bool Contains(const QString& upperField, const QString& upperText)
{
    // An empty search text or an empty field never matches, so an empty user ID text with its
    // condition on rejects every record.
    return !upperText.isEmpty() && !upperField.isEmpty() && upperField.contains(upperText);
}

// Matches stored records for deletion by user ID and both times only; records that differ just in
// edit flag or edit time share one key and one count.
struct TRecordKey
{
    QString userID;
    TDateTime start;
    TDateTime finish;
    bool operator==(const TRecordKey& o) const
    {
        return userID == o.userID && start == o.start && finish == o.finish;
    }
};

// Found by QHash through argument-dependent lookup in this namespace; it hashes the same three
// fields that operator== compares.
size_t qHash(const TRecordKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.userID, key.start, key.finish);
}

} // namespace

void FilterWorkTimeInfoList(TThTimeRecorder& recorder, const TWorkTimeInfoSearchConditions& c,
                            TThWorkTimeInfoManager& listed)
{
    const QString userIdText = c.UserID.toUpper();
    // User IDs are kept exactly as typed (the user dialog refuses any other); names, notes and
    // mail addresses compare as the data file keeps them.
    const TStoredTextCondition nameText(c.UserName);
    const TStoredTextCondition groupText(c.GroupName);
    const TStoredTextCondition mailText(c.Mail);
    const TStoredTextCondition etcText(c.Etc);
    // Both bounds are cut to whole days, so a DateTo of 5.75 still takes in a record at 5.9, whose
    // day also truncates to 5.
    const double from = std::trunc(c.DateFrom);
    const double to = std::trunc(c.DateTo);

    TThLockHolder lock(recorder.DataLock());
    const TUserLookup users(*recorder.ThUserInfoManager());
    const TThGroupInfoManager& groups = *recorder.ThGroupInfoManager();
    // Per user ID: whether its user exists and passes the conditions that depend on the user
    // alone (user ID, name, group, mail).
    QHash<QString, bool> verdicts;
    QHash<QString, bool> etcVerdicts;

    auto verdictOf = [&](const QString& userID) {
        auto found = verdicts.constFind(userID);
        if (found != verdicts.cend())
            return *found;
        bool passes = true;
        const TThUserInfo* user = users.Find(userID);
        // The user ID test runs before the existence test, so it applies even to records whose
        // user is gone; either failure gives false.
        if (c.UseUserID && !Contains(userID.toUpper(), userIdText))
            passes = false;
        else if (!user)
            passes = false;
        else if (c.UseUserName && !nameText.Matches(user->UserName()))
            passes = false;
        else if (c.UseGroupName && !groupText.MatchesStored(groups.GetGroupName(user->GroupID())))
            passes = false;
        else if (c.UseMail && !(mailText.Matches(user->Mail_1()) || mailText.Matches(user->Mail_2())))
            passes = false;
        // The verdict is cached even when false, so a missing user is looked up only once.
        verdicts.insert(userID, passes);
        return passes;
    };
    auto etcPasses = [&](const QString& etc) {
        // With an empty note text, only records without a note pass, and the cache is skipped.
        if (c.Etc.isEmpty())
            return etc.isEmpty();
        // When etcText reports that it cannot match, every record is rejected without a per-note
        // test.
        if (!etcText.CanMatch())
            return false;
        auto found = etcVerdicts.constFind(etc);
        if (found != etcVerdicts.cend())
            return *found;
        const bool passes = etcText.Matches(etc);
        etcVerdicts.insert(etc, passes);
        return passes;
    };
    auto inRange = [&](TDateTime t) {
        const double day = std::trunc(t);
        return from <= day && day <= to;
    };

    for (const auto& item : *recorder.ThWorkTimeInfoManager()) {
        const TThWorkTimeInfo& w = *item;
        if (c.UseEtc && !etcPasses(w.Etc()))
            continue;
        // Both the entry day and the exit day must miss the range for the record to be skipped.
        if (c.UseDate && !inRange(w.WorkStartDateTime()) && !inRange(w.WorkFinishDateTime()))
            continue;
        // Placed last, so the user lookup and its cache run only for records that passed the
        // cheaper tests.
        if (!verdictOf(w.UserID()))
            continue;
        listed.Add(w.Clone());
    }
}

bool SameListedWorkTimeInfo(const TThWorkTimeInfo& a, const TThWorkTimeInfo& b)
{
    return a.UserID() == b.UserID() && a.WorkStartDateTime() == b.WorkStartDateTime() &&
           a.WorkFinishDateTime() == b.WorkFinishDateTime() && a.ModifyFlg() == b.ModifyFlg() &&
           a.ModifyDateTime() == b.ModifyDateTime();
}

int DeleteListedWorkTimeInfo(TThTimeRecorder& recorder, const TThWorkTimeInfoManager& listed,
                             const std::vector<int>& rows)
{
    // How many stored records each key still has to lose.
    QHash<TRecordKey, int> wanted;
    wanted.reserve(static_cast<qsizetype>(rows.size()));
    for (int row : rows) {
        // Rows outside listed are skipped silently.
        if (row < 0 || row >= listed.Count())
            continue;
        const TThWorkTimeInfo& w = *listed.GetItem(row);
        // Two chosen rows with the same key give a count of 2, so two stored records with that key
        // are removed.
        ++wanted[TRecordKey{w.UserID(), w.WorkStartDateTime(), w.WorkFinishDateTime()}];
    }
    // When no valid row was given, the data lock is never taken.
    if (wanted.isEmpty())
        return 0;

    TThLockHolder lock(recorder.DataLock());
    TThWorkTimeInfoManager& stored = *recorder.ThWorkTimeInfoManager();
    std::unordered_set<const TThWorkTimeInfo*> doomed;
    // The last matching records go first, as a scan from the end for each row would find them.
    for (int i = stored.Count() - 1; i >= 0 && doomed.size() < rows.size(); --i) {
        const TThWorkTimeInfo* w = stored.GetItem(i);
        auto found = wanted.find(TRecordKey{w->UserID(), w->WorkStartDateTime(), w->WorkFinishDateTime()});
        // A key that was not chosen, or whose count is used up, leaves the record in place.
        if (found == wanted.end() || *found == 0)
            continue;
        --*found;
        // Records are marked by address, so two identical stored records stay distinct.
        doomed.insert(w);
    }
    if (doomed.empty())
        return 0;
    // Removal waits until marking is done, so the indices used during the scan stay valid.
    return stored.RemoveIf([&](const TThWorkTimeInfo& w) { return doomed.count(&w) > 0; });
}
