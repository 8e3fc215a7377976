#pragma once

#include "records/Enums.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TThTimeRecorder;
class TThUserInfoManager;
class TThWorkTimeInfo;
class TThWorkTimeInfoManager;

// The CSV lines of the stamp-record and user lists. The lines feed both the CSV files and the
// printed lists, which split them back into fields. Every field is written as a double quote,
// the value with each double quote in it doubled, a double quote and a comma, so every line
// ends with a comma. Nothing here depends on a window.
//
// The routines read the recorder's users, groups and settings under its data lock (they take
// it themselves; the lock is re-entrant). A record whose user is missing gets empty user,
// group and mail fields.

// The stamp-record CSV header line.
QString WorkTimeInfoCsvHeader();
// The user CSV header line.
QString UserInfoCsvHeader();

// value between double quotes, each double quote inside it doubled.
QString QuoteCsvValue(const QString& value);

// The note as the list, the CSV files and the printed lists show it: the stored note alone, or,
// with the automatic tags on, "[打無]" in its place when a time is missing, then "[編集]" for
// an edited record and the tags of failed notices. The stored note never changes.
QString GetEtcWithAutoInputData(const TThWorkTimeInfo& workTimeInfo, bool useAutoInputEtcData);

// Appends the stamp-record header line and one line per record. otNotCalculation keeps the
// list's order; otCalculation reorders workTimeInfoList itself (callers pass a copy) into one
// block per user, blocks ordered by user ID (case-blind, then exact, so IDs differing only in
// case form separate unbroken blocks), records in a block by entry time.
void MakeWorkTimeInfoCsv(TThTimeRecorder& recorder, thOutputType outputType,
                         TThWorkTimeInfoManager& workTimeInfoList, QStringList& lines);
// The order of grouped output as old indices of the list: one block per user, blocks ordered by
// user ID (case-blind, then exact), records in a block by entry time.
std::vector<int> WorkTimeInfoGroupedOrder(const TThWorkTimeInfoManager& workTimeInfoList);
// Appends one line per record, in list order (no header).
void AddWorkTimeInfoCsvLines(TThTimeRecorder& recorder, const TThWorkTimeInfoManager& workTimeInfoList,
                             QStringList& lines);
// Appends the user header line and one line per user, in list order.
void MakeUserInfoCsv(TThTimeRecorder& recorder, const TThUserInfoManager& userInfoList, QStringList& lines);

// The file's bytes: every line in code page 932 followed by CR LF, no byte-order mark.
// Characters the code page cannot hold become '?'.
QByteArray CsvLinesToBytes(const QStringList& lines);
// The stamp-record CSV file of the list, written as MakeWorkTimeInfoCsv and SaveCsvLinesToFile
// would write it, without changing the list and without holding a line text per record: the
// export button's path for lists of any size. Throws like SaveCsvLinesToFile.
void SaveWorkTimeInfoCsvFile(TThTimeRecorder& recorder, thOutputType outputType,
                             const TThWorkTimeInfoManager& workTimeInfoList, const QString& fileName);
// Writes the lines as CsvLinesToBytes gives them. The file is replaced only once everything is
// written, so a failure leaves an existing file as it was. Throws ETallyportError with a
// message naming the file when it cannot be written.
void SaveCsvLinesToFile(const QStringList& lines, const QString& fileName);
