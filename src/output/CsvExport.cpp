#include "output/CsvExport.h"

#include "output/TextCollation.h"
#include "output/UserLookup.h"
#include "output/WorkTimeInfoSort.h"
#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"
#include "records/UnitCommonProcess.h"
#include "records/WholeSaveFile.h"

#include <QDate>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QChar kQuote = QLatin1Char('"');
const QLatin1String kEmptyField("\"\",");

void AppendField(QString& line, const QString& value)
{
    line += kQuote;
    if (value.contains(kQuote)) {
        QString doubled = value;
        doubled.replace(kQuote, QLatin1String("\"\""));
        line += doubled;
    } else {
        line += value;
    }
    line += QLatin1String("\",");
}

// The lines [begin, end) in code page 932, each followed by CR LF.
QByteArray EncodeLines(const QString* begin, const QString* end)
{
    qsizetype room = 0;
    for (const QString* line = begin; line != end; ++line)
        room += 2 * line->size() + 2;
    QByteArray bytes(room, Qt::Uninitialized);
    char* out = bytes.data();
    for (const QString* line = begin; line != end; ++line) {
        out = CodePage932::WriteFromUnicode(out, *line);
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

// The entry or exit time as the two fields "yyyy/mm/dd hh:nn" and "(曜)", the same texts as
// FormatDateTimeText and JapaneseWeekdayName give, without building a QDateTime per record:
// a million records share a few thousand days, and each day's text is made once.
class TDateTimeFields
{
public:
    struct TDay
    {
        QString date;         // yyyy/mm/dd
        QString weekdayField; // "(曜)",
        QByteArray dateBytes;
        QByteArray weekdayFieldBytes;
    };

    // False for a time that is not set (or has no date); otherwise its day and clock.
    bool Split(TDateTime value, const TDay*& day, char16_t clock[6])
    {
        if (!(value > 0) || !(value < kLastDay))
            return false;
        // The calendar reading of the data layer, so the fields cannot drift from the texts
        // the lists and mails show for the same value.
        const QDate date = DateTime::CalendarDate(value);
        const QTime time = DateTime::CalendarTime(value);
        const qint64 dayNumber = date.toJulianDay();
        auto found = FDays.constFind(dayNumber);
        if (found == FDays.cend()) {
            TDay d;
            d.date = date.toString(QStringLiteral("yyyy/MM/dd"));
            d.weekdayField = QStringLiteral("\"(") + JapaneseWeekdayName(value) + QStringLiteral(")\",");
            d.dateBytes = d.date.toLatin1();
            d.weekdayFieldBytes = CodePage932::FromUnicode(d.weekdayField);
            found = FDays.insert(dayNumber, d);
        }
        day = &*found;
        const int hh = time.hour();
        const int mm = time.minute();
        clock[0] = u' ';
        clock[1] = static_cast<char16_t>(u'0' + hh / 10);
        clock[2] = static_cast<char16_t>(u'0' + hh % 10);
        clock[3] = u':';
        clock[4] = static_cast<char16_t>(u'0' + mm / 10);
        clock[5] = static_cast<char16_t>(u'0' + mm % 10);
        return true;
    }

    void Append(QString& line, TDateTime value)
    {
        const TDay* day = nullptr;
        char16_t clock[6];
        if (!Split(value, day, clock)) {
            line += kEmptyField;
            line += kEmptyField;
            return;
        }
        line += kQuote;
        line += day->date;
        line += QStringView(clock, 6);
        line += QLatin1String("\",");
        line += day->weekdayField;
    }

    char* Write(char* out, TDateTime value)
    {
        const TDay* day = nullptr;
        char16_t clock[6];
        if (!Split(value, day, clock)) {
            std::memcpy(out, "\"\",\"\",", 6);
            return out + 6;
        }
        *out++ = '"';
        std::memcpy(out, day->dateBytes.constData(), static_cast<size_t>(day->dateBytes.size()));
        out += day->dateBytes.size();
        for (char16_t c : clock)
            *out++ = static_cast<char>(c);
        *out++ = '"';
        *out++ = ',';
        std::memcpy(out, day->weekdayFieldBytes.constData(),
                    static_cast<size_t>(day->weekdayFieldBytes.size()));
        return out + day->weekdayFieldBytes.size();
    }

    // The most bytes Write can take.
    static constexpr qsizetype kMaxBytes = 64;

private:
    // 9999-12-31 is the last day a date-time can name; later values have no date to show.
    static constexpr double kLastDay = 2958466.0;
    QHash<qint64, TDay> FDays;
};

// The user's part of a stamp-record line, quoted once per user rather than once per record.
struct TUserFields
{
    QString head;  // user ID, name, group
    QString mails; // mail 1, mail 2
};

class TUserFieldCache
{
public:
    explicit TUserFieldCache(TThTimeRecorder& recorder)
        : FUsers(*recorder.ThUserInfoManager()), FGroups(*recorder.ThGroupInfoManager())
    {
    }

    const TUserFields& Get(const QString& userID)
    {
        auto found = FFields.constFind(userID);
        if (found != FFields.cend())
            return *found;
        TUserFields fields;
        if (const TThUserInfo* user = FUsers.Find(userID)) {
            AppendField(fields.head, user->UserID());
            AppendField(fields.head, user->UserName());
            AppendField(fields.head, FGroups.GetGroupName(user->GroupID()));
            AppendField(fields.mails, user->Mail_1());
            AppendField(fields.mails, user->Mail_2());
        } else {
            // A record of a user that no longer exists (a damaged or foreign file): its own user
            // ID is all that is known of it.
            AppendField(fields.head, userID);
            fields.head += kEmptyField;
            fields.head += kEmptyField;
            fields.mails = kEmptyField + kEmptyField;
        }
        return *FFields.insert(userID, fields);
    }

private:
    TUserLookup FUsers;
    const TThGroupInfoManager& FGroups;
    QHash<QString, TUserFields> FFields;
};

void AppendNoteField(QString& line, const TThWorkTimeInfo& w, bool autoTags)
{
    if (!autoTags && w.Etc().isEmpty())
        line += kEmptyField;
    else
        AppendField(line, GetEtcWithAutoInputData(w, autoTags));
}

} // namespace

QString WorkTimeInfoCsvHeader()
{
    return QStringLiteral(
        "\"ユーザーＩＤ\",\"氏名\",\"グループ\",\"入室日時\",\"曜日\",\"退室日時\",\"曜日\","
        "\"メール１\",\"メール２\",\"備考\",");
}

QString UserInfoCsvHeader()
{
    return QStringLiteral("\"ユーザーＩＤ\",\"氏名\",\"グループ\",\"カードＩＤ\",\"メール１\",\"メール２\",");
}

QString QuoteCsvValue(const QString& value)
{
    QString field;
    AppendField(field, value);
    field.chop(1); // the comma
    return field;
}

QString GetEtcWithAutoInputData(const TThWorkTimeInfo& workTimeInfo, bool useAutoInputEtcData)
{
    if (!useAutoInputEtcData)
        return workTimeInfo.Etc();
    QString text = workTimeInfo.Etc();
    if (workTimeInfo.WorkStartDateTime() == 0 || workTimeInfo.WorkFinishDateTime() == 0)
        text = QStringLiteral("[打無]");
    if (workTimeInfo.ModifyFlg())
        text += QStringLiteral("[編集]");
    switch (workTimeInfo.ResultSendMail()) {
    case rsWorkStartFail:
        text += QStringLiteral("[入室送信失敗]");
        break;
    case rsWorkFinishFail:
        text += QStringLiteral("[退室送信失敗]");
        break;
    case rsWorkBothFail:
        text += QStringLiteral("[入室送信失敗][退室送信失敗]");
        break;
    default:
        break;
    }
    return text;
}

void AddWorkTimeInfoCsvLines(TThTimeRecorder& recorder, const TThWorkTimeInfoManager& workTimeInfoList,
                             QStringList& lines)
{
    TThLockHolder lock(recorder.DataLock());
    const bool autoTags = recorder.ThConfigInfo()->UseAutoInputEtcData();
    TUserFieldCache users(recorder);
    TDateTimeFields times;
    lines.reserve(lines.size() + workTimeInfoList.Count());
    for (const auto& item : workTimeInfoList) {
        const TThWorkTimeInfo& w = *item;
        const TUserFields& user = users.Get(w.UserID());
        QString line;
        line.reserve(user.head.size() + user.mails.size() + 64 + w.Etc().size());
        line += user.head;
        times.Append(line, w.WorkStartDateTime());
        times.Append(line, w.WorkFinishDateTime());
        line += user.mails;
        AppendNoteField(line, w, autoTags);
        lines.append(std::move(line));
    }
}

std::vector<int> WorkTimeInfoGroupedOrder(const TThWorkTimeInfoManager& workTimeInfoList)
{
    // One block per user: blocks by user ID in the lists' case-blind order, IDs that differ only
    // in case told apart exactly so that neither block is split; by entry time within a block.
    const int count = workTimeInfoList.Count();
    QHash<QString, int> idIndex;
    std::vector<QString> ids;
    std::vector<int> idOf(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString& id = workTimeInfoList.GetItem(i)->UserID();
        auto found = idIndex.constFind(id);
        if (found == idIndex.cend()) {
            found = idIndex.insert(id, static_cast<int>(ids.size()));
            ids.push_back(id);
        }
        idOf[static_cast<size_t>(i)] = *found;
    }
    const std::vector<int> ranks = TTextCollation().Ranks(ids, true);

    // The blocks by counting (ranks are distinct per ID), each keeping the list's order, which
    // is usually the entry order already; a block out of entry order is sorted on its own.
    std::vector<int> start(ids.size() + 1, 0);
    for (int i = 0; i < count; ++i)
        ++start[static_cast<size_t>(ranks[static_cast<size_t>(idOf[static_cast<size_t>(i)])]) + 1];
    for (size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(
            next[static_cast<size_t>(ranks[static_cast<size_t>(idOf[static_cast<size_t>(i)])])]++)] = i;
    auto entry = [&](int i) {
        const double t = workTimeInfoList.GetItem(i)->WorkStartDateTime();
        return std::isnan(t) ? -HUGE_VAL : t;
    };
    auto earlier = [&](int a, int b) { return entry(a) < entry(b); };
    for (size_t r = 0; r + 1 < start.size(); ++r) {
        const auto first = order.begin() + start[r];
        const auto last = order.begin() + start[r + 1];
        if (!std::is_sorted(first, last, earlier))
            std::sort(first, last, earlier);
    }
    return order;
}

void MakeWorkTimeInfoCsv(TThTimeRecorder& recorder, thOutputType outputType,
                         TThWorkTimeInfoManager& workTimeInfoList, QStringList& lines)
{
    lines.append(WorkTimeInfoCsvHeader());
    if (outputType == otCalculation)
        ReorderWorkTimeInfoList(workTimeInfoList, WorkTimeInfoGroupedOrder(workTimeInfoList));
    AddWorkTimeInfoCsvLines(recorder, workTimeInfoList, lines);
}

void MakeUserInfoCsv(TThTimeRecorder& recorder, const TThUserInfoManager& userInfoList, QStringList& lines)
{
    TThLockHolder lock(recorder.DataLock());
    const TThGroupInfoManager& groups = *recorder.ThGroupInfoManager();
    lines.append(UserInfoCsvHeader());
    for (const auto& item : userInfoList) {
        const TThUserInfo& u = *item;
        QString line;
        AppendField(line, u.UserID());
        AppendField(line, u.UserName());
        AppendField(line, groups.GetGroupName(u.GroupID()));
        AppendField(line, u.CardID());
        AppendField(line, u.Mail_1());
        AppendField(line, u.Mail_2());
        lines.append(std::move(line));
    }
}

QByteArray CsvLinesToBytes(const QStringList& lines)
{
    return EncodeLines(lines.constData(), lines.constData() + lines.size());
}

namespace {

[[noreturn]] void ThrowNotWritten(QSaveFile& file)
{
    const QString reason = FileReasonText(file);
    file.cancelWriting();
    throw ETallyportError(QStringLiteral("%1 に書き込めません: %2").arg(file.fileName(), reason));
}

// Writes all of data or throws, leaving an earlier file of the name as it was.
void WriteOrThrow(QSaveFile& file, const char* data, qint64 size)
{
    if (!WriteWhole(file, data, size))
        ThrowNotWritten(file);
}

// Opens the chosen file, or throws without writing anything (also for a link another user
// planted under its name).
void OpenOrThrow(QSaveFile& file)
{
    QString reason;
    if (!OpenWhole(file, reason))
        throw ETallyportError(QStringLiteral("%1 を作成できません: %2").arg(file.fileName(), reason));
}

// Puts the file in place, or throws when anything written did not reach it.
void CommitOrThrow(QSaveFile& file)
{
    if (!CommitWhole(file))
        ThrowNotWritten(file);
}

} // namespace

void SaveCsvLinesToFile(const QStringList& lines, const QString& fileName)
{
    QSaveFile file(fileName);
    OpenOrThrow(file);
    // Encoded and written in batches: a large export never holds its whole text twice.
    constexpr qsizetype kBatch = 10000;
    const QString* const all = lines.constData();
    for (qsizetype start = 0; start < lines.size(); start += kBatch) {
        const QByteArray part = EncodeLines(all + start, all + std::min(lines.size(), start + kBatch));
        WriteOrThrow(file, part.constData(), part.size());
    }
    CommitOrThrow(file);
}

namespace {

// The file's bytes of stamp-record lines, made straight from the records: the same bytes as
// CsvLinesToBytes of the lines, without a line text per record in between. The user's fields
// are encoded once per user, the dates once per day.
class TWorkTimeCsvWriter
{
public:
    TWorkTimeCsvWriter(TThTimeRecorder& recorder, QSaveFile& file)
        : FUsers(recorder), FAutoTags(recorder.ThConfigInfo()->UseAutoInputEtcData()), FFile(file)
    {
        FBuffer.resize(kBufferSize);
        FEnd = FBuffer.data();
    }

    void WriteText(const QString& line)
    {
        Reserve(2 * line.size() + 2);
        FEnd = CodePage932::WriteFromUnicode(FEnd, line);
        *FEnd++ = '\r';
        *FEnd++ = '\n';
    }

    void WriteRecord(const TThWorkTimeInfo& w)
    {
        // Grouped output brings each user's records together: the user of the last record is
        // usually the user of this one.
        if (!FLastUser || w.UserID() != FLastUserID) {
            FLastUser = &UserBytes(w.UserID());
            FLastUserID = w.UserID();
        }
        const TUserBytes& user = *FLastUser;
        QString note;
        if (FAutoTags || !w.Etc().isEmpty()) {
            const QString etc = GetEtcWithAutoInputData(w, FAutoTags);
            if (!etc.isEmpty())
                AppendField(note, etc);
        }
        Reserve(user.head.size() + user.mails.size() + 2 * TDateTimeFields::kMaxBytes + 2 * note.size() + 5);
        FEnd = Copy(FEnd, user.head);
        FEnd = FTimes.Write(FEnd, w.WorkStartDateTime());
        FEnd = FTimes.Write(FEnd, w.WorkFinishDateTime());
        FEnd = Copy(FEnd, user.mails);
        if (note.isEmpty()) {
            std::memcpy(FEnd, "\"\",", 3);
            FEnd += 3;
        } else {
            FEnd = CodePage932::WriteFromUnicode(FEnd, note);
        }
        *FEnd++ = '\r';
        *FEnd++ = '\n';
    }

    void Flush()
    {
        const qint64 size = FEnd - FBuffer.data();
        FEnd = FBuffer.data();
        WriteOrThrow(FFile, FBuffer.data(), size);
    }

private:
    struct TUserBytes
    {
        QByteArray head;
        QByteArray mails;
    };

    static char* Copy(char* out, const QByteArray& bytes)
    {
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        return out + bytes.size();
    }

    const TUserBytes& UserBytes(const QString& userID)
    {
        auto found = FUserBytes.constFind(userID);
        if (found != FUserBytes.cend())
            return *found;
        const TUserFields& fields = FUsers.Get(userID);
        return *FUserBytes.insert(
            userID, {CodePage932::FromUnicode(fields.head), CodePage932::FromUnicode(fields.mails)});
    }

    void Reserve(qsizetype bytes)
    {
        if (FBuffer.data() + FBuffer.size() - FEnd >= bytes)
            return;
        Flush();
        if (static_cast<qsizetype>(FBuffer.size()) < bytes) {
            FBuffer.resize(static_cast<size_t>(bytes));
            FEnd = FBuffer.data();
        }
    }

    static constexpr size_t kBufferSize = 1 << 20;
    TUserFieldCache FUsers;
    QHash<QString, TUserBytes> FUserBytes;
    const TUserBytes* FLastUser = nullptr;
    QString FLastUserID;
    TDateTimeFields FTimes;
    bool FAutoTags;
    QSaveFile& FFile;
    std::vector<char> FBuffer;
    char* FEnd = nullptr;
};

} // namespace

void SaveWorkTimeInfoCsvFile(TThTimeRecorder& recorder, thOutputType outputType,
                             const TThWorkTimeInfoManager& workTimeInfoList, const QString& fileName)
{
    QSaveFile file(fileName);
    OpenOrThrow(file);
    {
        TThLockHolder lock(recorder.DataLock());
        TWorkTimeCsvWriter writer(recorder, file);
        writer.WriteText(WorkTimeInfoCsvHeader());
        if (outputType == otCalculation) {
            for (int i : WorkTimeInfoGroupedOrder(workTimeInfoList))
                writer.WriteRecord(*workTimeInfoList.GetItem(i));
        } else {
            for (const auto& item : workTimeInfoList)
                writer.WriteRecord(*item);
        }
        writer.Flush();
    }
    CommitOrThrow(file);
}
