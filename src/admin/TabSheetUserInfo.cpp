#include "admin/TabSheetUserInfo.h"

#include "admin/FormConfig.h"
#include "admin/ListHeaderView.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TTabSheetUserInfo::TTabSheetUserInfo(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetUserInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 176, 0, 0);
    LVUserInfoList = new QTableView(this);
    LVUserInfoList->setObjectName(QStringLiteral("LVUserInfoList"));
    LVUserInfoList->setHorizontalHeader(new TListHeaderView(LVUserInfoList));
    // The columns until the page's own list model takes their place.
    auto* columns = new QStandardItemModel(0, 6, LVUserInfoList);
    columns->setHorizontalHeaderLabels({QStringLiteral("ユーザーID"), QStringLiteral("氏名"),
                                        QStringLiteral("グループ"), QStringLiteral("カードID"),
                                        QStringLiteral("メール１"), QStringLiteral("メール２")});
    LVUserInfoList->setModel(columns);
    layout->addWidget(LVUserInfoList);
}

void TTabSheetUserInfo::InitUserInfoTab()
{
    // The widths the frame stored at the last closing (a width of 0 stays 0).
    TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
    const TThConfigInfo* config = FOwner.ThTimeRecorder()->ThConfigInfo();
    const int widths[] = {
        config->WidthUserUserId(), config->WidthUserName(),  config->WidthUserGroup(),
        config->WidthUserCardId(), config->WidthUserMail1(), config->WidthUserMail2(),
    };
    for (int i = 0; i < 6; ++i)
        LVUserInfoList->horizontalHeader()->resizeSection(i, widths[i]);
}

void TTabSheetUserInfo::FilterUserInfo() {}

void TTabSheetUserInfo::FillSearchCombos(thInputMode mode)
{
    (void)mode;
}

void TTabSheetUserInfo::UpdateSearchConditionControls() {}
