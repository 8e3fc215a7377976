/*
 * Serves the stamp-record table view from the owner's preview copy of the records, computing each
 * cell when the view asks. For each cell it takes the recorder's data lock and scans the user list
 * for the record's user, then returns only the requested column. The user columns come from the
 * current user record, and the time and note columns come from the listed copy. The row count
 * follows the preview list, so that list may change only between BeginRebuild and EndRebuild.
 */
#include "admin/WorkTimeListModel.h"

#include "admin/FormConfig.h"
#include "output/CsvExport.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"
#include "records/UnitCommonProcess.h"

namespace {

// Must agree with the caption table in headerData and with the cases of CellText.
const int kColumns = 8;

} // namespace

TWorkTimeListModel::TWorkTimeListModel(TFormConfig& owner, QObject* parent)
    : QAbstractTableModel(parent), FOwner(owner)
{
}

int TWorkTimeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FOwner.PreviewWorkTimeInfoManager().Count();
}

int TWorkTimeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString TWorkTimeListModel::CellText(int row, int column) const
{
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // A missing recorder or a row outside the list gives an empty cell.
    if (!recorder || row < 0 || row >= listed.Count())
        return {};
    const TThWorkTimeInfo& w = *listed.GetItem(row);
    // Held for the user scan and for the group and configuration reads, all of which read the
    // recorder's lists.
    TThLockHolder lock(recorder->DataLock());
    const TThUserInfo* user = nullptr;
    // A linear search for each cell: with n users, each painted cell costs up to n comparisons,
    // and the first user with a matching ID wins.
    for (const auto& u : *recorder->ThUserInfoManager())
        if (u->UserID() == w.UserID()) {
            user = u.get();
            break;
        }
    if (!user)
        return {};
    // Only the column asked for: the view asks once per cell.
    switch (column) {
    case 0:
        return user->UserID();
    case 1:
        return user->UserName();
    case 2:
        return recorder->ThGroupInfoManager()->GetGroupName(user->GroupID());
    case 3:
        return FormatDateTimeText(w.WorkStartDateTime());
    case 4:
        return FormatDateTimeText(w.WorkFinishDateTime());
    case 5:
        return user->Mail_1();
    case 6:
        return user->Mail_2();
    case 7:
        // Whether the note includes auto-input data follows the recorder's configuration.
        return GetEtcWithAutoInputData(w, recorder->ThConfigInfo()->UseAutoInputEtcData());
    default:
        return {};
    }
}

QVariant TWorkTimeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    return CellText(index.row(), index.column());
}

QVariant TWorkTimeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char16_t* const captions[kColumns] = {u"ユーザーID", u"氏名",     u"グループ", u"入室時刻",
                                                       u"退室時刻",   u"メール１", u"メール２", u"備考"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(captions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}
