#pragma once

#include <QString>
#include <QStringList>

class TthStringList;
class TThTimeRecorder;

// Which field of a CSV line fills which user field: the field index, or -1 for none.
struct TUserImportColumns
{
    int UserID = -1;
    int UserName = -1;
    int Group = -1;
    int CardID = -1;
    int Mail_1 = -1;
    int Mail_2 = -1;
};

struct TUserImportOptions
{
    TUserImportColumns Columns;
    // Line 1 is a header and is not imported.
    bool FirstLineDisregarded = false;
    // A group name that no group has creates the group; otherwise such users go to group 0.
    bool RegistNewGroup = true;
};

enum class TUserImportOutcome
{
    Imported, // every line went in
    Refused,  // the column choice or duplicates in the file: nothing was tried
    Failed,   // some lines failed: everything the run added has been removed again
};

struct TUserImportResult
{
    TUserImportOutcome Outcome = TUserImportOutcome::Refused;
    // What to show: the refusal, or the numbered line errors (at most ten and the count of the others).
    QString Message;
    // Every line error, in line order.
    QStringList Errors;
    int AddedUsers = 0;
};

// One import run of the CSV user import: all lines or none. Holds the recorder's data lock for
// the whole run. Lines are tested against the users already registered and the lines added
// before them through hash lookups, so a run costs one pass over the file. When any line fails,
// or anything raises in the middle of the run, the users and groups that the run added are
// removed again and the register is as it was before (an exception is then passed on).
TUserImportResult ImportUserInfo(const TthStringList& csv, TThTimeRecorder& recorder,
                                 const TUserImportOptions& options);

// The message of a failed run: up to ten errors, each on a line, and the count of the others.
QString UserImportErrorMessage(const QStringList& errors);
