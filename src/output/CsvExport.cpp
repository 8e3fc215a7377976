#include "output/CsvExport.h"

#include "output/TextCollation.h"
#include "output/UserLookup.h"
#include "output/WorkTimeInfoSort.h"
#include "records/CodePage932.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/UnitCommonProcess.h"

#include <QDate>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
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

// The entry or exit time as the two fields "yyyy/mm/dd hh:nn" and "(曜)", the same texts as
// FormatDateTimeText and JapaneseWeekdayName give, without building a QDateTime per record:
// a million records share a few thousand days, and each day's text is made once.
class TDateTimeFields
{
public:
    void Append(QString& line, TDateTime value)
    {
        if (!(value > 0) || !(value < kLastDay)) {
            line += kEmptyField;
            line += kEmptyField;
            return;
        }
        const double whole = std::trunc(value);
        qint64 msecs = std::llround((value - whole) * 86400000.0);
        auto day = static_cast<qint64>(whole);
        if (msecs >= 86400000) {
            msecs -= 86400000;
            day += 1;
        }
        auto found = FDays.constFind(day);
        if (found == FDays.cend()) {
            const QDate date = QDate(1899, 12, 30).addDays(day);
            found = FDays.insert(day, {date.toString(QStringLiteral("yyyy/MM/dd")),
                                       QStringLiteral("\"(") + JapaneseWeekdayName(static_cast<double>(day)) +
                                           QStringLiteral(")\",")});
        }
        const int minutes = static_cast<int>(msecs / 60000);
        const int hh = minutes / 60;
        const int mm = minutes % 60;
        const char16_t clock[] = {
            u' ', static_cast<char16_t>(u'0' + hh / 10), static_cast<char16_t>(u'0' + hh % 10),
            u':', static_cast<char16_t>(u'0' + mm / 10), static_cast<char16_t>(u'0' + mm % 10)};
        line += kQuote;
        line += found->date;
        line += QStringView(clock, 6);
        line += QLatin1String("\",");
        line += found->weekdayField;
    }

private:
    // 9999-12-31 is the last day a date-time can name; later values have no date to show.
    static constexpr double kLastDay = 2958466.0;
    struct TDay
    {
        QString date;
        QString weekdayField;
    };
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

// Code page 932 by table: the code page maps every UTF-16 unit on its own, so the table made
// once from the system's converter gives the same bytes at a fraction of the cost per line.
class TCp932Table
{
public:
    static const TCp932Table& Instance()
    {
        static const TCp932Table table;
        return table;
    }

    void Append(QByteArray& out, QStringView text) const
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += '?'; // outside the code page; one mark for the pair
                ++i;
                continue;
            }
            const std::uint16_t code = (*FCodes)[c];
            if (code > 0xFF)
                out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }

private:
    TCp932Table() : FCodes(std::make_unique<std::array<std::uint16_t, 0x10000>>())
    {
        std::array<std::uint16_t, 0x10000>& codes = *FCodes;
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                codes[c] = static_cast<std::uint16_t>(c);
                continue;
            }
            if (QChar::isSurrogate(c)) {
                codes[c] = '?';
                continue;
            }
            const QByteArray b = CodePage932::FromUnicode(QString(QChar(static_cast<char16_t>(c))));
            if (b.size() == 1)
                codes[c] = static_cast<unsigned char>(b[0]);
            else if (b.size() == 2)
                codes[c] = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                                      static_cast<unsigned char>(b[1]));
            else
                codes[c] = '?';
        }
    }

    std::unique_ptr<std::array<std::uint16_t, 0x10000>> FCodes;
};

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
        if (!autoTags && w.Etc().isEmpty())
            line += kEmptyField;
        else
            AppendField(line, GetEtcWithAutoInputData(w, autoTags));
        lines.append(std::move(line));
    }
}

void MakeWorkTimeInfoCsv(TThTimeRecorder& recorder, thOutputType outputType,
                         TThWorkTimeInfoManager& workTimeInfoList, QStringList& lines)
{
    lines.append(WorkTimeInfoCsvHeader());
    if (outputType == otCalculation) {
        // One block per user: blocks by user ID in the lists' case-blind order, IDs that differ
        // only in case told apart exactly so that neither block is split; by entry time within.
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
        struct TEntry
        {
            int rank;
            double start;
            int index;
        };
        std::vector<TEntry> entries(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double start = workTimeInfoList.GetItem(i)->WorkStartDateTime();
            entries[static_cast<size_t>(i)] = {ranks[static_cast<size_t>(idOf[static_cast<size_t>(i)])],
                                               std::isnan(start) ? -HUGE_VAL : start, i};
        }
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.start < b.start;
        });
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].index;
        ReorderWorkTimeInfoList(workTimeInfoList, order);
    }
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
    const TCp932Table& table = TCp932Table::Instance();
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size + size / 2);
    for (const QString& line : lines) {
        table.Append(out, line);
        out += "\r\n";
    }
    return out;
}

void SaveCsvLinesToFile(const QStringList& lines, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("%1 を作成できません: %2").arg(fileName, file.errorString()).toStdString());
    // Written in pieces, so that a large export never holds its whole text twice.
    const TCp932Table& table = TCp932Table::Instance();
    QByteArray chunk;
    constexpr qsizetype kChunk = 1 << 20;
    chunk.reserve(kChunk + 4096);
    for (const QString& line : lines) {
        table.Append(chunk, line);
        chunk += "\r\n";
        if (chunk.size() >= kChunk) {
            if (file.write(chunk) != chunk.size())
                break;
            chunk.clear();
        }
    }
    if (!chunk.isEmpty() && file.error() == QFileDevice::NoError)
        file.write(chunk);
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw std::runtime_error(
            QStringLiteral("%1 に書き込めません: %2").arg(fileName, file.errorString()).toStdString());
}
