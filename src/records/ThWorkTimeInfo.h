/*
 * One stamp record holding its user, its entry and exit times, a note, a modified flag and time,
 * the mail-send result and the retry counts for each notice. Every field is a value, so Clone
 * gives an independent copy. Defaults of zero, rsNone and false make a new record one with no exit
 * stamped and no notice recorded.
 */
#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"

#include <QString>
#include <memory>

// One visit: the entry time and, once the user has left, the exit time.
class TThWorkTimeInfo
{
public:
    std::unique_ptr<TThWorkTimeInfo> Clone() const { return std::make_unique<TThWorkTimeInfo>(*this); }

    const QString& UserID() const { return FUserID; }
    void SetUserID(const QString& v) { FUserID = v; }
    TDateTime WorkStartDateTime() const { return FWorkStartDateTime; }
    void SetWorkStartDateTime(TDateTime v) { FWorkStartDateTime = v; }
    TDateTime WorkFinishDateTime() const { return FWorkFinishDateTime; }
    void SetWorkFinishDateTime(TDateTime v) { FWorkFinishDateTime = v; }
    const QString& Etc() const { return FEtc; }
    void SetEtc(const QString& v) { FEtc = v; }
    bool ModifyFlg() const { return FModifyFlg; }
    void SetModifyFlg(bool v) { FModifyFlg = v; }
    TDateTime ModifyDateTime() const { return FModifyDateTime; }
    void SetModifyDateTime(TDateTime v) { FModifyDateTime = v; }
    thResultSendMail ResultSendMail() const { return FResultSendMail; }
    void SetResultSendMail(thResultSendMail v) { FResultSendMail = v; }
    int RetryMailCountWorkStart() const { return FRetryMailCountWorkStart; }
    void SetRetryMailCountWorkStart(int v) { FRetryMailCountWorkStart = v; }
    int RetryMailCountWorkFinish() const { return FRetryMailCountWorkFinish; }
    void SetRetryMailCountWorkFinish(int v) { FRetryMailCountWorkFinish = v; }

private:
    QString FUserID;
    QString FEtc;
    TDateTime FWorkStartDateTime = 0;
    // Zero means no exit yet; RegistWorkTimeFinish stamps the user's newest record holding zero
    // here.
    TDateTime FWorkFinishDateTime = 0;
    TDateTime FModifyDateTime = 0;
    int FRetryMailCountWorkStart = 0;
    int FRetryMailCountWorkFinish = 0;
    thResultSendMail FResultSendMail = rsNone;
    bool FModifyFlg = false;
};
