#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TThTimeRecorder;

// A failed notice that the retry walk found due: a copy of its user and of its group's name,
// taken when the walk saw the record, so that the notice can be composed and sent without the
// data lock. EntryTime, StampTime and RetryCount (the record's retry count in that direction
// as the walk saw it) find the record again after the send, also when the user has another
// record with the same entry time.
struct TRetryNotice
{
    std::unique_ptr<TThUserInfo> User;
    QString GroupName;
    thStampMode StampMode = smWorkStart;
    TDateTime StampTime = 0;
    TDateTime EntryTime = 0;
    int RetryCount = 0;
};

// The retry walk over the stamp records of the last 24 hours, newest first: every failed
// notice whose direction has retries left and whose user is listed with an address, at most
// one per record (the entry notice before the exit notice). Nothing is changed. Takes the
// data lock itself, in short steps (see RetryWalk.cpp), so a card touch waits for one step at
// most; the caller must not hold it for the whole walk to stay short. A change of the list
// between two steps other than records appended at its end ends the walk early, with the
// notices found so far.
std::vector<TRetryNotice> CollectDueRetries(TThTimeRecorder& recorder);
// Whether the same walk finds at least one notice due; stops at the first.
bool AnyRetryDue(TThTimeRecorder& recorder);
// Whether w may be the record that retry was collected for: a record of its user with its
// entry time and stamp time, whose notice in its direction is still failed with the retry
// count the walk saw. A record that has since had an outcome recorded no longer is one.
bool IsRecordOfRetry(const TThWorkTimeInfo& w, const TRetryNotice& retry);

// Test seam: recordsPerStep bounds the records one step of the walk visits (0 puts the
// built-in bound back) and betweenSteps, when set, runs after each step with the data lock
// given back. Tests set it through RetryWalkStepGuard.
void SetRetryWalkStepSeam(int recordsPerStep, std::function<void()> betweenSteps);
