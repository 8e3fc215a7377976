#include "admin/TabSheetWorkTime.h"

#include "admin/FormConfig.h"
#include "admin/ListHeaderView.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TTabSheetWorkTime::TTabSheetWorkTime(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetWorkTime"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 176, 0, 0);
    LVWorkTimeInfoList = new QTableView(this);
    LVWorkTimeInfoList->setObjectName(QStringLiteral("LVWorkTimeInfoList"));
    LVWorkTimeInfoList->setHorizontalHeader(new TListHeaderView(LVWorkTimeInfoList));
    // The columns until the page's own list model takes their place.
    auto* columns = new QStandardItemModel(0, 8, LVWorkTimeInfoList);
    columns->setHorizontalHeaderLabels({QStringLiteral("ユーザーID"), QStringLiteral("氏名"),
                                        QStringLiteral("グループ"), QStringLiteral("入室時刻"),
                                        QStringLiteral("退室時刻"), QStringLiteral("メール１"),
                                        QStringLiteral("メール２"), QStringLiteral("備考")});
    LVWorkTimeInfoList->setModel(columns);
    layout->addWidget(LVWorkTimeInfoList);
}

void TTabSheetWorkTime::InitWorkTimeInfoTab()
{
    // The widths the frame stored at the last closing (a width of 0 stays 0).
    TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
    const TThConfigInfo* config = FOwner.ThTimeRecorder()->ThConfigInfo();
    const int widths[] = {
        config->WidthTimeRecUserId(), config->WidthTimeRecName(), config->WidthTimeRecGroup(),
        config->WidthTimeRecEnter(),  config->WidthTimeRecExit(), config->WidthTimeRecMail1(),
        config->WidthTimeRecMail2(),  config->WidthTimeRecNote(),
    };
    for (int i = 0; i < 8; ++i)
        LVWorkTimeInfoList->horizontalHeader()->resizeSection(i, widths[i]);
}

void TTabSheetWorkTime::FilterWorkTimeInfo() {}

void TTabSheetWorkTime::UpdateSearchConditionControls() {}
