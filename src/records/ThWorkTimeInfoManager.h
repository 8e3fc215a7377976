#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/OwningList.h"
#include "records/Stream.h"
#include "records/ThWorkTimeInfo.h"

// The stamp records, kept in ascending order of entry time (equal times in insertion order),
// with the entry and exit rules of a card touch.
class TThWorkTimeInfoManager : public TOwningList<TThWorkTimeInfo>
{
public:
    std::unique_ptr<TThWorkTimeInfoManager> Clone() const;

    // msg is written only when the result is false.
    bool RegistWorkTimeStart(const QString& userID, TDateTime workTime, QString& msg);
    bool RegistWorkTimeFinish(const QString& userID, TDateTime workTime, QString& msg);
    bool ExistsWorkTimeNotCompleteData(const QString& userID) const;
    int GetWorkTimeDataInsertIndex(TDateTime workStart) const;
    // Inserts a copy of workTimeInfo by its entry time; the caller keeps workTimeInfo.
    bool RegistWorkTimeObject(const QString& userID, const TThWorkTimeInfo& workTimeInfo, QString& msg);

    // Records whether the entry (smWorkStart) or exit (smWorkFinish) notice of the user's newest
    // record with exactly that entry or exit time went out. An entry result always replaces the
    // send state; an exit result only moves a state that holds no exit result yet. Nothing
    // changes for a rest mode or when no such record exists (it was deleted or edited since).
    void UpdateMailSendResult(const QString& userID, thStampMode stampMode, TDateTime workTime,
                              bool sendSuccessFlg);

    // The stamp-record section of the data file; false instead of an exception when anything fails.
    bool SaveToStream(TStream& fs) const;
    bool LoadFromStream(TStream& fs);
};
