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

QStringList TWorkTimeListModel::RowTexts(int row) const
{
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder || row < 0 || row >= listed.Count())
        return {};
    const TThWorkTimeInfo& w = *listed.GetItem(row);
    TThLockHolder lock(recorder->DataLock());
    const TThUserInfo* user = nullptr;
    for (const auto& u : *recorder->ThUserInfoManager())
        if (u->UserID() == w.UserID()) {
            user = u.get();
            break;
        }
    if (!user)
        return {};
    return {user->UserID(),
            user->UserName(),
            recorder->ThGroupInfoManager()->GetGroupName(user->GroupID()),
            FormatDateTimeText(w.WorkStartDateTime()),
            FormatDateTimeText(w.WorkFinishDateTime()),
            user->Mail_1(),
            user->Mail_2(),
            GetEtcWithAutoInputData(w, recorder->ThConfigInfo()->UseAutoInputEtcData())};
}

QVariant TWorkTimeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const QStringList texts = RowTexts(index.row());
    return texts.value(index.column());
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
