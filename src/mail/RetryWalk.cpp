// The retry walk, in short steps under the data lock.
//
// A register whose clock was set back may hold millions of records "within the last 24 hours",
// and the sending thread makes this walk every idle minute. Held for the whole walk, the data
// lock would keep a card touch waiting for as long as the walk takes; so the walk gives the
// lock back after every few thousand records (and every few hundred notices copied), and lets
// a waiting thread in before it goes on.
//
// While the lock is given back, the main thread may append records (a touch), insert them
// anywhere (a touch with the clock set back, the record dialog), replace one by an edited copy
// that may land anywhere, delete records or users with their records, or restore a whole data
// set. The walk goes by index, newest first. After retaking the lock it goes on at the next
// index only when the list has at most grown at its end meanwhile (its PlaceChanges count is
// the same): the records below that index are then those that stood there, and the appended
// ones lie above it. After any other change the walk ends with what it has found. It could not
// tell a new record below it from an edited copy of one it has already collected, and a
// remembered record to resume at is no firmer ground: once deleted, its address may be that of
// a new record. The failed notices it did not reach are still failed on the next run, a minute
// later. So each record is visited once at most and gives one notice at most: no notice is
// collected twice in one walk. Nothing read in a step is used after it. The user lookups go
// through an index of the user list kept across steps and checked on every use, since the
// administrator may add or delete users meanwhile.

#include "mail/RetryWalk.h"

#include "records/DateTime.h"
#include "records/ThConfigInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace {

// Bounds of one step: a few milliseconds at most on a slow machine.
constexpr int kStepRecords = 8192;
constexpr int kStepNotices = 512;
// The lock is not fair: given back and taken again at once, it would mostly go to this
// thread again however long a touch has been waiting. A short pause lets the waiter in.
constexpr std::chrono::microseconds kPauseBetweenSteps{50};

// The test seam (set by tests only, before any walk runs).
int g_stepRecords = 0;
std::function<void()> g_betweenSteps;

// The users by ID as their places in the user list: built on first use, then kept across
// steps and checked on every use; a stale place (another user there, the list shorter) or an
// ID not found rebuilds it, once per step at most. The first user with an ID wins, as with
// the list's own lookup.
class TUserIndex
{
public:
    void NewStep() { FRebuiltThisStep = false; }

    // Null when no user has that ID. The pointer is valid while the data lock is held.
    const TThUserInfo* Find(const TThUserInfoManager& users, const QString& userID)
    {
        if (FBuilt) {
            const auto it = FPlaces.constFind(userID);
            if (it != FPlaces.cend() && it.value() < users.Count()) {
                const TThUserInfo* user = users.GetItem(it.value());
                if (user->UserID() == userID)
                    return user;
            }
            if (FRebuiltThisStep)
                return nullptr;
        }
        Rebuild(users);
        const int place = FPlaces.value(userID, -1);
        return place < 0 ? nullptr : users.GetItem(place);
    }

private:
    void Rebuild(const TThUserInfoManager& users)
    {
        FPlaces.clear();
        FPlaces.reserve(users.Count());
        for (int i = 0; i < users.Count(); ++i) {
            const QString& id = users.GetItem(i)->UserID();
            if (!FPlaces.contains(id)) // insert would replace a first user's place
                FPlaces.insert(id, i);
        }
        FBuilt = true;
        FRebuiltThisStep = true;
    }

    QHash<QString, int> FPlaces;
    bool FBuilt = false;
    bool FRebuiltThisStep = false;
};

// Whether the record's notice in that direction is the one a retry resends: the entry notice
// of a record whose entry notice failed, the exit notice of one whose entry notice is done
// and whose exit notice failed.
bool RetriedIn(const TThWorkTimeInfo& w, thStampMode mode)
{
    const thResultSendMail state = w.ResultSendMail();
    return mode == smWorkStart ? state == rsWorkStartFail || state == rsWorkBothFail
                               : state == rsWorkFinishFail;
}

int RetryCountIn(const TThWorkTimeInfo& w, thStampMode mode)
{
    return mode == smWorkStart ? w.RetryMailCountWorkStart() : w.RetryMailCountWorkFinish();
}

// The direction whose failed notice a record has left to retry; false when none. The entry
// notice goes first; a record whose both notices failed has its exit notice retried by a
// later run, once the entry notice has gone out.
bool DueDirection(const TThWorkTimeInfo& w, int limit, thStampMode& mode)
{
    for (const thStampMode m : {smWorkStart, smWorkFinish}) {
        if (RetriedIn(w, m) && RetryCountIn(w, m) < limit) {
            mode = m;
            return true;
        }
    }
    return false;
}

void LetWaitersIn()
{
    if (g_betweenSteps)
        g_betweenSteps();
    std::this_thread::sleep_for(kPauseBetweenSteps);
}

std::vector<TRetryNotice> Walk(TThTimeRecorder& recorder, bool firstOnly)
{
    std::vector<TRetryNotice> due;
    const int stepRecords = g_stepRecords > 0 ? g_stepRecords : kStepRecords;
    int limit = 0;
    TDateTime oldest = 0;
    int next = -1;                  // the next record to visit
    std::uint64_t placeChanges = 0; // the list's count when the last step ended
    TUserIndex users;
    for (bool firstStep = true;; firstStep = false) {
        if (!firstStep)
            LetWaitersIn();
        TThLockHolder data(recorder.DataLock());
        const TThWorkTimeInfoManager& works = *recorder.ThWorkTimeInfoManager();
        if (firstStep) {
            const TThConfigInfo& config = *recorder.ThConfigInfo();
            if (!config.SendRetryMailFlg())
                return due;
            limit = config.SendRetryLimitCount();
            // 86400 seconds back from now; the list is in entry-time order, so the walk ends
            // at the first older record.
            oldest = DateTime::Now() - 1.0;
            next = works.Count() - 1;
        } else if (works.PlaceChanges() != placeChanges) {
            return due;
        }
        users.NewStep();
        const int stepEnd = std::max(next - stepRecords, -1);
        const size_t noticesEnd = due.size() + kStepNotices;
        for (; next > stepEnd && due.size() < noticesEnd; --next) {
            const TThWorkTimeInfo& w = *works.GetItem(next);
            if (w.WorkStartDateTime() < oldest)
                return due;
            thStampMode mode = smWorkStart;
            if (!DueDirection(w, limit, mode))
                continue;
            const TThUserInfo* user = users.Find(*recorder.ThUserInfoManager(), w.UserID());
            if (!user || !HasAddress(*user))
                continue;
            TRetryNotice retry;
            retry.User = user->Clone(); // copied only for a notice that is due
            retry.GroupName = recorder.ThGroupInfoManager()->GetGroupName(user->GroupID());
            retry.StampMode = mode;
            retry.StampTime = mode == smWorkStart ? w.WorkStartDateTime() : w.WorkFinishDateTime();
            retry.EntryTime = w.WorkStartDateTime();
            retry.RetryCount = RetryCountIn(w, mode);
            due.push_back(std::move(retry));
            if (firstOnly)
                return due;
        }
        if (next < 0)
            return due;
        placeChanges = works.PlaceChanges();
    }
}

} // namespace

bool IsRecordOfRetry(const TThWorkTimeInfo& w, const TRetryNotice& retry)
{
    const thStampMode mode = retry.StampMode;
    const TDateTime stamped = mode == smWorkStart ? w.WorkStartDateTime() : w.WorkFinishDateTime();
    return w.WorkStartDateTime() == retry.EntryTime && stamped == retry.StampTime &&
           w.UserID() == retry.User->UserID() && RetriedIn(w, mode) &&
           RetryCountIn(w, mode) == retry.RetryCount;
}

std::vector<TRetryNotice> CollectDueRetries(TThTimeRecorder& recorder)
{
    return Walk(recorder, false);
}

bool AnyRetryDue(TThTimeRecorder& recorder)
{
    return !Walk(recorder, true).empty();
}

void SetRetryWalkStepSeam(int recordsPerStep, std::function<void()> betweenSteps)
{
    g_stepRecords = recordsPerStep;
    g_betweenSteps = std::move(betweenSteps);
}
