#include "records/ThWorkTimeInfoManager.h"

#include "records/CodePage932.h"
#include "records/DataFileIO.h"
#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/TallyportError.h"
#include "records/Trace.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace DataFileIO;

std::unique_ptr<TThWorkTimeInfoManager> TThWorkTimeInfoManager::Clone() const
{
    auto copy = std::make_unique<TThWorkTimeInfoManager>();
    copy->Reserve(FItems.size());
    for (const auto& w : FItems)
        copy->Add(w->Clone());
    return copy;
}

bool TThWorkTimeInfoManager::ExistsWorkTimeNotCompleteData(const QString& userID) const
{
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        const TThWorkTimeInfo& w = **it;
        if (w.UserID() == userID && std::trunc(w.WorkFinishDateTime()) == 0)
            return true;
    }
    return false;
}

int TThWorkTimeInfoManager::GetWorkTimeDataInsertIndex(TDateTime workStart) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!(FItems[static_cast<size_t>(i)]->WorkStartDateTime() > workStart))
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
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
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

bool TThWorkTimeInfoManager::RegistWorkTimeObject(const QString& /*userID*/,
                                                  const TThWorkTimeInfo& workTimeInfo, QString& msg)
{
    try {
        auto copy = workTimeInfo.Clone();
        // The index first: as a second argument beside the move, the copy might already be gone.
        const int index = GetWorkTimeDataInsertIndex(copy->WorkStartDateTime());
        Insert(index, std::move(copy));
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote() << QStringLiteral("stamp record not inserted: ") + ExceptionText();
        msg = QStringLiteral("打刻記録の挿入に失敗しました");
        return false;
    }
}

void TThWorkTimeInfoManager::UpdateMailSendResult(const QString& userID, thStampMode stampMode,
                                                  TDateTime workTime, bool sendSuccessFlg)
{
    if (stampMode != smWorkStart && stampMode != smWorkFinish)
        return;
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        TThWorkTimeInfo& w = **it;
        if (w.UserID() != userID)
            continue;
        const TDateTime stamped = stampMode == smWorkStart ? w.WorkStartDateTime() : w.WorkFinishDateTime();
        if (stamped != workTime)
            continue;
        if (stampMode == smWorkStart) {
            // An entry result replaces the entry half of the state only. When the exit notice
            // of the same record was recorded first (the drain goes newest first), a failed
            // exit stays failed so that the retries still resend it.
            switch (w.ResultSendMail()) {
            case rsWorkFinishFail:
            case rsWorkBothFail:
                w.SetResultSendMail(sendSuccessFlg ? rsWorkFinishFail : rsWorkBothFail);
                break;
            case rsWorkFinishSuccess:
            case rsWorkBothSuccess:
                w.SetResultSendMail(sendSuccessFlg ? rsWorkBothSuccess : rsWorkStartFail);
                break;
            default:
                w.SetResultSendMail(sendSuccessFlg ? rsWorkStartSuccess : rsWorkStartFail);
                break;
            }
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
        FieldWriter rec;
        for (const auto& w : FItems) {
            rec.Clear();
            rec.Text(w->UserID());
            rec.Double(w->WorkStartDateTime());
            rec.Double(w->WorkFinishDateTime());
            rec.I32(0); // reserved
            rec.I32(0); // reserved
            rec.Text(w->Etc());
            rec.Bool(w->ModifyFlg());
            rec.Double(w->ModifyDateTime());
            rec.U8(w->ResultSendMail());
            rec.I32(w->RetryMailCountWorkStart());
            rec.I32(w->RetryMailCountWorkFinish());
            rec.WriteTo(fs);
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("stamp-record section not saved: ") + ExceptionText();
        return false;
    }
}

namespace {

// Thousands of records share a few hundred user IDs: each distinct ID is converted once and
// its text shared by every record that carries it.
class UserIdCache
{
public:
    // The text stays valid until the next call.
    const QString& Read(TStream& fs)
    {
        const std::int32_t count = ReadI32(fs);
        if (count <= 0) {
            FUncached.clear();
            return FUncached;
        }
        if (count > kMaxCached) {
            FUncached = ReadTextBody(fs, count);
            return FUncached;
        }
        char buf[kMaxCached];
        fs.ReadBuffer(buf, count);
        const std::string_view key(buf, static_cast<size_t>(count));
        const auto found = FIds.find(key);
        if (found != FIds.end())
            return found->second;
        return FIds.emplace(std::string(key), CodePage932::ToUnicode(buf, count)).first->second;
    }

private:
    static constexpr std::int32_t kMaxCached = 64;
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> FIds;
    QString FUncached;
};

} // namespace

bool TThWorkTimeInfoManager::LoadFromStream(TStream& fs)
{
    // A record takes at least this many bytes in the file.
    constexpr std::int64_t kMinRecordSize = 4 + 8 + 8 + 4 + 4 + 4 + 1 + 8 + 1 + 4 + 4;
    try {
        ReadTag(fs);
        const std::int32_t count = ReadI32(fs);
        if (count > 0)
            Reserve(FItems.size() +
                    static_cast<size_t>(std::min<std::int64_t>(count, Remaining(fs) / kMinRecordSize)));
        UserIdCache userIds;
        // The fixed-size runs of a record are read in one piece each.
        char times[8 + 8 + 4 + 4];    // entry, exit, two reserved words
        char tail[1 + 8 + 1 + 4 + 4]; // modified flag, modified at, send result, two retry counts
        for (std::int32_t i = 0; i < count; ++i) {
            auto w = std::make_unique<TThWorkTimeInfo>();
            w->SetUserID(userIds.Read(fs));
            fs.ReadBuffer(times, sizeof times);
            w->SetWorkStartDateTime(DoubleAt(times));
            w->SetWorkFinishDateTime(DoubleAt(times + 8));
            w->SetEtc(ReadText(fs));
            fs.ReadBuffer(tail, sizeof tail);
            w->SetModifyFlg(tail[0] != 0);
            w->SetModifyDateTime(DoubleAt(tail + 1));
            w->SetResultSendMail(static_cast<thResultSendMail>(static_cast<std::uint8_t>(tail[9])));
            w->SetRetryMailCountWorkStart(qFromLittleEndian<std::int32_t>(tail + 10));
            w->SetRetryMailCountWorkFinish(qFromLittleEndian<std::int32_t>(tail + 14));
            Add(std::move(w));
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("stamp-record section not read: ") + ExceptionText();
        return false;
    }
}
