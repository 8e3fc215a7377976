#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/OwningList.h"
#include "records/ThUserInfo.h"

#include <memory>

// One notice waiting to be sent: the user as they were at the stamp, the stamp time and
// whether it was an entry or an exit. The copy of the user keeps the notice valid when the
// user is edited or deleted before the notice goes out.
class TThReserveSendStampMailInfo
{
public:
    TThReserveSendStampMailInfo(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode)
        : FThUserInfo(userInfo.Clone()), FThWorkTime(workTime), FThStampMode(stampMode)
    {
    }

    const TThUserInfo* ThUserInfo() const { return FThUserInfo.get(); }
    TDateTime ThWorkTime() const { return FThWorkTime; }
    thStampMode ThStampMode() const { return FThStampMode; }

private:
    std::unique_ptr<TThUserInfo> FThUserInfo;
    TDateTime FThWorkTime;
    thStampMode FThStampMode;
};

// The queue of notices. New notices are appended, so the last one is the newest.
class TThReserveSendStampMailList : public TOwningList<TThReserveSendStampMailInfo>
{
public:
    // Puts notice at index and hands back the notice it replaces, which the list no longer owns.
    std::unique_ptr<TThReserveSendStampMailInfo> SetItem(int index,
                                                         std::unique_ptr<TThReserveSendStampMailInfo> notice);
    // Takes notice out of the queue without freeing it and returns its former index (-1 when
    // it is not queued). The caller receives the notice in taken; without taken it is freed,
    // as nothing else could own it any more.
    int Remove(const TThReserveSendStampMailInfo* notice,
               std::unique_ptr<TThReserveSendStampMailInfo>* taken = nullptr);
};
