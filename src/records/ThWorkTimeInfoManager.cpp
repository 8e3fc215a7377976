#include "ThWorkTimeInfoManager.h"

#include "DataFileIO.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace DataFileIO;

std::unique_ptr<TThWorkTimeInfoManager> TThWorkTimeInfoManager::Clone() const
{
    auto copy = std::make_unique<TThWorkTimeInfoManager>();
    copy->Reserve(m_items.size());
    for (const auto& w : m_items)
        copy->Add(w->Clone());
    return copy;
}

bool TThWorkTimeInfoManager::ExistsWorkTimeNotCompleteData(const QString& userID) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const TThWorkTimeInfo& w = **it;
        if (w.UserID() == userID && std::trunc(w.WorkFinishDateTime()) == 0)
            return true;
    }
    return false;
}

int TThWorkTimeInfoManager::GetWorkTimeDataInsertIndex(TDateTime workStart) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!(m_items[static_cast<size_t>(i)]->WorkStartDateTime() > workStart))
            return i + 1;
    return 0;
}

bool TThWorkTimeInfoManager::RegistWorkTimeStart(const QString& userID, TDateTime workTime, QString& msg)
{
    if (ExistsWorkTimeNotCompleteData(userID)) {
        msg = QStringLiteral("退室処理が行われていないため\r\n入室処理を行えません");
        return false;
    }
    auto w = std::make_unique<TThWorkTimeInfo>();
    w->SetUserID(userID);
    w->SetWorkStartDateTime(workTime);
    Insert(GetWorkTimeDataInsertIndex(workTime), std::move(w));
    return true;
}

bool TThWorkTimeInfoManager::RegistWorkTimeFinish(const QString& userID, TDateTime workTime, QString& msg)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        TThWorkTimeInfo& w = **it;
        if (w.UserID() != userID)
            continue;
        if (w.WorkFinishDateTime() == 0) {
            w.SetWorkFinishDateTime(workTime);
            return true;
        }
        if (w.WorkStartDateTime() == 0)
            continue; // a record holding only an exit is passed over
        break;        // the user's newest complete record ends the walk
    }
    msg = QStringLiteral("入室処理が行われていないため\r\n退室処理を行えません");
    return false;
}

bool TThWorkTimeInfoManager::RegistWorkTimeObject(const QString& /*userID*/, const TThWorkTimeInfo& workTimeInfo,
                                                  QString& msg)
{
    try {
        auto copy = workTimeInfo.Clone();
        // The index first: as a second argument beside the move, the copy might already be gone.
        const int index = GetWorkTimeDataInsertIndex(copy->WorkStartDateTime());
        Insert(index, std::move(copy));
        return true;
    } catch (...) {
        msg = QStringLiteral("打刻記録の挿入に失敗しました");
        return false;
    }
}

void TThWorkTimeInfoManager::UpdateMailSendResult(const QString& userID, thStampMode stampMode, TDateTime workTime,
                                                  bool sendSuccessFlg)
{
    if (stampMode != smWorkStart && stampMode != smWorkFinish)
        return;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        TThWorkTimeInfo& w = **it;
        if (w.UserID() != userID)
            continue;
        const TDateTime stamped = stampMode == smWorkStart ? w.WorkStartDateTime() : w.WorkFinishDateTime();
        if (stamped != workTime)
            continue;
        if (stampMode == smWorkStart) {
            w.SetResultSendMail(sendSuccessFlg ? rsWorkStartSuccess : rsWorkStartFail);
        } else {
            switch (w.ResultSendMail()) {
            case rsNone:
                w.SetResultSendMail(sendSuccessFlg ? rsWorkFinishSuccess : rsWorkFinishFail);
                break;
            case rsWorkStartFail:
                // The entry result stays visible: a sent exit leaves only the entry to retry.
                w.SetResultSendMail(sendSuccessFlg ? rsWorkStartFail : rsWorkBothFail);
                break;
            case rsWorkStartSuccess:
                w.SetResultSendMail(sendSuccessFlg ? rsWorkBothSuccess : rsWorkFinishFail);
                break;
            default:
                break;
            }
        }
        return;
    }
}

bool TThWorkTimeInfoManager::SaveToStream(TStream& fs) const
{
    try {
        WriteTag(fs);
        WriteI32(fs, Count());
        for (const auto& w : m_items) {
            WriteText(fs, w->UserID());
            WriteDouble(fs, w->WorkStartDateTime());
            WriteDouble(fs, w->WorkFinishDateTime());
            WriteI32(fs, 0); // reserved
            WriteI32(fs, 0); // reserved
            WriteText(fs, w->Etc());
            WriteBool(fs, w->ModifyFlg());
            WriteDouble(fs, w->ModifyDateTime());
            WriteU8(fs, w->ResultSendMail());
            WriteI32(fs, w->RetryMailCountWorkStart());
            WriteI32(fs, w->RetryMailCountWorkFinish());
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TThWorkTimeInfoManager::LoadFromStream(TStream& fs)
{
    // A record takes at least this many bytes in the file.
    constexpr std::int64_t kMinRecordSize = 4 + 8 + 8 + 4 + 4 + 4 + 1 + 8 + 1 + 4 + 4;
    try {
        ReadTag(fs);
        const std::int32_t count = ReadI32(fs);
        if (count > 0)
            Reserve(m_items.size() +
                    static_cast<size_t>(std::min<std::int64_t>(count, Remaining(fs) / kMinRecordSize)));
        // Thousands of records share a handful of user IDs: share their text too.
        QHash<QString, QString> userIds;
        for (std::int32_t i = 0; i < count; ++i) {
            auto w = std::make_unique<TThWorkTimeInfo>();
            const QString id = ReadText(fs);
            auto found = userIds.constFind(id);
            if (found == userIds.constEnd())
                found = userIds.insert(id, id);
            w->SetUserID(found.value());
            w->SetWorkStartDateTime(ReadDouble(fs));
            w->SetWorkFinishDateTime(ReadDouble(fs));
            ReadI32(fs); // reserved
            ReadI32(fs); // reserved
            w->SetEtc(ReadText(fs));
            w->SetModifyFlg(ReadBool(fs));
            w->SetModifyDateTime(ReadDouble(fs));
            w->SetResultSendMail(static_cast<thResultSendMail>(ReadU8(fs)));
            w->SetRetryMailCountWorkStart(ReadI32(fs));
            w->SetRetryMailCountWorkFinish(ReadI32(fs));
            Add(std::move(w));
        }
        return true;
    } catch (...) {
        return false;
    }
}
