#include "admin/UserInfoImport.h"

#include "mail/MailAddress.h"
#include "records/CodePage932.h"
#include "records/ThGroupInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThLockHolder.h"
#include "records/ThStringList.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

constexpr int kShownErrors = 10;

// Leading and trailing spaces and control characters removed (the group text of a line).
QString TrimControls(const QString& s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 0x20)
        --last;
    return s.mid(first, last - first);
}

// The state of one run: the lookups that stand in for walking the lists per line, and what
// the run added so far.
class TImportRun
{
public:
    TImportRun(TThTimeRecorder& recorder, bool registNewGroup)
        : FUsers(*recorder.ThUserInfoManager()), FGroups(*recorder.ThGroupInfoManager()), FRecorder(recorder),
          FRegistNewGroup(registNewGroup), FUserCountBefore(FUsers.Count())
    {
        FUserIDs.reserve(FUsers.Count());
        for (const auto& u : FUsers) {
            FUserIDs.insert(u->UserID());
            if (!u->CardID().isEmpty())
                FCardIDs.insert(u->CardID());
        }
        // Names are looked up as the data file stores them, as the group list's own lookup by
        // name does, and the last group of a name wins there too.
        for (const auto& g : FGroups) {
            FGroupIDs.insert(CodePage932::StoredForm(g->GroupName()), g->GroupID());
            FUsedGroupIDs.insert(g->GroupID());
        }
    }

    // The group of a line's group text; may register the group (before the line is checked).
    int GetImportGroupID(const QString& groupName)
    {
        if (TrimControls(groupName).isEmpty())
            return 0;
        // A name the code page cannot hold is never found ("𠮷組" is no "?組"): it makes a new
        // group, whose name the line's check refuses.
        const QString stored = CodePage932::StoredForm(groupName);
        if (CodePage932::CanEncode(groupName)) {
            const auto found = FGroupIDs.constFind(stored);
            if (found != FGroupIDs.constEnd())
                return found.value();
        }
        if (!FRegistNewGroup)
            return 0;
        // The smallest free ID of 1 or more; IDs are only added during the run, so it only grows.
        while (FUsedGroupIDs.contains(FNextGroupID))
            ++FNextGroupID;
        auto group = std::make_unique<TThGroupInfo>();
        group->SetGroupID(FNextGroupID);
        group->SetGroupName(stored);
        FGroups.Add(std::move(group));
        FCreatedGroupIDs.push_back(FNextGroupID);
        FUsedGroupIDs.insert(FNextGroupID);
        FGroupIDs.insert(stored, FNextGroupID);
        return FNextGroupID;
    }

    // The message text of the first failing check, empty when the user passes. groupName is the
    // line's group text, stored as a group's name when the run registered that group.
    QString Check(const TThUserInfo& user, const QString& groupName) const
    {
        if (user.UserID().isEmpty())
            return QStringLiteral("行目：ユーザーIDが未入力です");
        if (!IsSingleByteStr(user.UserID()))
            return QStringLiteral("行目：ユーザーIDは半角英数で入力する必要があります");
        if (!IsSingleByteStr(user.CardID()))
            return QStringLiteral("行目：カードIDは半角英数で入力する必要があります");
        if (user.UserName().isEmpty())
            return QStringLiteral("行目：氏名が未入力です");
        // The data file keeps text in code page 932: a character it cannot hold would be stored as
        // "?". The user and card IDs are single-byte characters by now, which it always holds.
        if (!CodePage932::CanEncode(user.UserName()))
            return QStringLiteral("行目：氏名に使用できない文字が含まれています");
        if (!CodePage932::CanEncode(groupName) && IsCreatedGroup(user.GroupID()))
            return QStringLiteral("行目：グループに使用できない文字が含まれています");
        if (!user.Mail_1().isEmpty() && !IsMailAddress(user.Mail_1()))
            return QStringLiteral("行目：メール１の形式が正しくありません");
        if (!CodePage932::RoundTrips(user.Mail_1())) // mail goes out to this address as stored
            return QStringLiteral("行目：メール１に使用できない文字が含まれています");
        if (!user.Mail_2().isEmpty() && !IsMailAddress(user.Mail_2()))
            return QStringLiteral("行目：メール２の形式が正しくありません");
        if (!CodePage932::RoundTrips(user.Mail_2()))
            return QStringLiteral("行目：メール２に使用できない文字が含まれています");
        if (FUserIDs.contains(user.UserID()))
            return QStringLiteral("行目：入力されたユーザーIDは既に存在します");
        if (!user.CardID().isEmpty() && FCardIDs.contains(user.CardID()))
            return QStringLiteral("行目：既に存在するカードIDです");
        return {};
    }

    void Add(const TThUserInfo& user)
    {
        FUsers.Add(user.Clone());
        FUserIDs.insert(user.UserID());
        if (!user.CardID().isEmpty())
            FCardIDs.insert(user.CardID());
    }

    ~TImportRun()
    {
        if (!FCommitted)
            RollBack();
    }
    TImportRun(const TImportRun&) = delete;
    TImportRun& operator=(const TImportRun&) = delete;

    int AddedUsers() const { return FUsers.Count() - FUserCountBefore; }
    // Keeps what the run added; a run that ends without this (failed lines, an exception) is undone.
    void Commit() { FCommitted = true; }

private:
    // A group this run registered, whose name the run would store.
    bool IsCreatedGroup(int groupID) const
    {
        return std::find(FCreatedGroupIDs.begin(), FCreatedGroupIDs.end(), groupID) != FCreatedGroupIDs.end();
    }

    // Removes what the run added. The run's users are the last ones of the list (the data lock
    // is held throughout, so nothing else added any); they have no stamp records of their own,
    // and records that were stored before the run stay.
    void RollBack() noexcept
    {
        while (FUsers.Count() > FUserCountBefore)
            FUsers.Delete(FUsers.Count() - 1);
        for (int id : FCreatedGroupIDs)
            FRecorder.DeleteGroupInfo(id);
        FCreatedGroupIDs.clear();
    }

    TThUserInfoManager& FUsers;
    TThGroupInfoManager& FGroups;
    TThTimeRecorder& FRecorder;
    const bool FRegistNewGroup;
    const int FUserCountBefore;
    QSet<QString> FUserIDs;
    QSet<QString> FCardIDs;
    QHash<QString, int> FGroupIDs;
    QSet<int> FUsedGroupIDs;
    int FNextGroupID = 1;
    std::vector<int> FCreatedGroupIDs;
    bool FCommitted = false;
};

} // namespace

QString UserImportErrorMessage(const QStringList& errors)
{
    QString msg;
    const qsizetype shown = std::min<qsizetype>(errors.size(), kShownErrors);
    for (qsizetype i = 0; i < shown; ++i)
        msg += errors.at(i) + QStringLiteral("\r\n");
    if (errors.size() > kShownErrors)
        msg += QStringLiteral("\r\n他") + QString::number(errors.size() - kShownErrors) +
               QStringLiteral("件のエラーがあります");
    return msg;
}

TUserImportResult ImportUserInfo(const TthStringList& csv, TThTimeRecorder& recorder,
                                 const TUserImportOptions& options)
{
    TUserImportResult result;
    const TUserImportColumns& cols = options.Columns;
    if (cols.UserID < 0) {
        result.Message = QStringLiteral("ユーザーIDの列を選択してください");
        return result;
    }
    if (cols.UserName < 0) {
        result.Message = QStringLiteral("氏名の列を選択してください");
        return result;
    }
    if (csv.ExistsDuplicateData(cols.UserID)) {
        result.Message = QStringLiteral("CSVに重複するユーザーIDが含まれているため処理を続行できません");
        return result;
    }
    if (cols.CardID >= 0 && csv.ExistsDuplicateData(cols.CardID)) {
        result.Message = QStringLiteral("CSVに重複するカードIDが含まれているため処理を続行できません");
        return result;
    }

    TThLockHolder lock(recorder.DataLock());
    TImportRun run(recorder, options.RegistNewGroup);
    for (int i = options.FirstLineDisregarded ? 1 : 0; i < csv.Count(); ++i) {
        TThUserInfo user;
        user.SetUserID(csv.GetColString(i, cols.UserID));
        user.SetUserName(csv.GetColString(i, cols.UserName));
        const QString groupName = csv.GetColString(i, cols.Group);
        user.SetGroupID(run.GetImportGroupID(groupName));
        user.SetMail_1(csv.GetColString(i, cols.Mail_1));
        user.SetMail_2(csv.GetColString(i, cols.Mail_2));
        user.SetCardID(csv.GetColString(i, cols.CardID));
        const QString failure = run.Check(user, groupName);
        if (failure.isEmpty())
            run.Add(user);
        else
            result.Errors.append(QString::number(i + 1) + failure);
    }
    if (!result.Errors.isEmpty()) {
        result.Outcome = TUserImportOutcome::Failed;
        result.Message = UserImportErrorMessage(result.Errors);
        return result;
    }
    run.Commit();
    result.Outcome = TUserImportOutcome::Imported;
    result.AddedUsers = run.AddedUsers();
    return result;
}
