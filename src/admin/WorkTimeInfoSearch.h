#pragma once

#include "records/DateTime.h"

#include <QString>
#include <vector>

class TThTimeRecorder;
class TThWorkTimeInfo;
class TThWorkTimeInfoManager;

// The search conditions of the stamp-record page. A text condition holds when its text occurs in
// the field after both are upper-cased (names, group names, mail addresses and notes as the data
// file keeps them, see TStoredTextCondition); an empty text matches nothing, except that an empty
// note text matches exactly the records without a stored note. The date condition holds when the
// entry date or the exit date lies between the two dates, bounds included.
struct TWorkTimeInfoSearchConditions
{
    bool UseUserID = false;
    QString UserID;
    bool UseUserName = false;
    QString UserName;
    bool UseGroupName = false;
    QString GroupName;
    bool UseDate = false;
    TDateTime DateFrom = 0; // whole days
    TDateTime DateTo = 0;
    bool UseMail = false;
    QString Mail;
    bool UseEtc = false;
    QString Etc;
};

// Appends to listed a copy of every stored record, in stored order, that meets the conditions
// and whose user exists (records of missing users are left out). Reads the recorder's lists under
// its data lock. The user, group and user-ID tests are made once per distinct user ID, not once
// per record.
void FilterWorkTimeInfoList(TThTimeRecorder& recorder, const TWorkTimeInfoSearchConditions& conditions,
                            TThWorkTimeInfoManager& listed);

// The same record in user ID, entry time, exit time, edit flag and edit time (the selection rule).
bool SameListedWorkTimeInfo(const TThWorkTimeInfo& a, const TThWorkTimeInfo& b);

// Removes, for every given row of listed, the stored record with the same user ID, entry time and
// exit time that stands last among those not yet removed; one pass over the stored records
// whatever the number of rows. Returns how many were removed. Takes the data lock.
int DeleteListedWorkTimeInfo(TThTimeRecorder& recorder, const TThWorkTimeInfoManager& listed,
                             const std::vector<int>& rows);
