/*
 * Serves the user page's table view from the owner's preview copy of the users, computing each
 * cell when the view asks instead of keeping rows. The row count follows that copy's current size,
 * so every change to the copy has to happen inside a model reset. Group names are looked up at
 * draw time under the recorder's data lock. The card ID column gets a fixed-pitch font.
 */
#include "admin/UserListModel.h"

#include "admin/FormConfig.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "widgets/FormConventions.h"

TUserListModel::TUserListModel(TFormConfig& owner, QObject* parent)
    : QAbstractTableModel(parent), FOwner(owner)
{
}

int TUserListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent would be a child level, which has no rows.
    return parent.isValid() ? 0 : FOwner.PreviewUserInfoManager().Count();
}

int TUserListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TUserListModel::CellText(int row, int column) const
{
    const TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
    if (row < 0 || row >= listed.Count())
        return {};
    const TThUserInfo& user = *listed.GetItem(row);
    switch (column) {
    case ColUserID:
        return user.UserID();
    case ColUserName:
        return user.UserName();
    case ColGroup: {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        // Without a recorder the group cell stays blank rather than dereferencing null.
        if (!recorder)
            return {};
        // The group list belongs to the recorder, so it is read only while its data lock is held;
        // the lock is released when the name is returned.
        TThLockHolder lock(recorder->DataLock());
        return recorder->ThGroupInfoManager()->GetGroupName(user.GroupID());
    }
    case ColCardID:
        return user.CardID();
    case ColMail_1:
        return user.Mail_1();
    case ColMail_2:
        return user.Mail_2();
    default:
        return {};
    }
}

QVariant TUserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    // The fixed-pitch face shows a whole card ID in the column's default width.
    if (role == Qt::FontRole && index.column() == ColCardID) {
        // Built once on first use and shared by every card ID cell.
        static const QFont cardFont = FixedDialogFont(20);
        return cardFont;
    }
    return {};
}

QVariant TUserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char16_t* const captions[ColumnCount] = {u"ユーザーID", u"氏名",     u"グループ",
                                                          u"カードID",   u"メール１", u"メール２"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(captions[section]);
}
