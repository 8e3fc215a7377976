#include "admin/FormConfig.h"

#include "admin/TabSheetAdminConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetGroupInfo.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"
#include "admin/TabSheetUserInfo.h"
#include "admin/TabSheetWorkTime.h"
#include "records/ThTimeRecorder.h"
#include "widgets/MessageDialogs.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

TFormConfig* FormConfig = nullptr;

TFormConfig::TFormConfig(QWidget* parent)
    : QDialog(parent), FThPreviewUserInfoManager(std::make_unique<TThUserInfoManager>()),
      FThPreviewWorkTimeInfoManager(std::make_unique<TThWorkTimeInfoManager>())
{
    setObjectName(QStringLiteral("FormConfig"));
    setWindowTitle(ApplicationTitle());
    resize(942, 645);
    FormConfig = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PCConfig = new QStackedWidget(this);
    layout->addWidget(PCConfig);
    TabSheetWorkTime = new TTabSheetWorkTime(*this);
    TabSheetUserInfo = new TTabSheetUserInfo(*this);
    TabSheetGroupInfo = new TTabSheetGroupInfo(*this);
    TabSheetAdminConfig = new TTabSheetAdminConfig(*this);
    TabSheetBackup = new TTabSheetBackup(*this);
    TabSheetMailConfig = new TTabSheetMailConfig(*this);
    TabSheetMailContent = new TTabSheetMailContent(*this);
    for (QWidget* page :
         {static_cast<QWidget*>(TabSheetWorkTime), static_cast<QWidget*>(TabSheetUserInfo),
          static_cast<QWidget*>(TabSheetGroupInfo), static_cast<QWidget*>(TabSheetAdminConfig),
          static_cast<QWidget*>(TabSheetBackup), static_cast<QWidget*>(TabSheetMailConfig),
          static_cast<QWidget*>(TabSheetMailContent)})
        PCConfig->addWidget(page);

    for (auto [label, page, name] :
         {std::tuple{&lblSearchResultCountWorkTime, static_cast<QWidget*>(TabSheetWorkTime),
                     "lblSearchResultCountWorkTime"},
          std::tuple{&lblSearchResultCountUserInfo, static_cast<QWidget*>(TabSheetUserInfo),
                     "lblSearchResultCountUserInfo"}}) {
        *label = new QLabel(page);
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*label)->setAttribute(Qt::WA_TranslucentBackground);
        (*label)->setGeometry(656, 144, 268, 24);
    }
}

TFormConfig::~TFormConfig()
{
    if (FormConfig == this)
        FormConfig = nullptr;
}

int TFormConfig::ShowModal(TThTimeRecorder& thTimeRecorder)
{
    FThTimeRecorder = &thTimeRecorder;
    TabSheetUserInfo->ResetSortState();
    TabSheetWorkTime->ResetSortState();
    PCConfig->setCurrentWidget(TabSheetWorkTime);
    LoadAllTabs();
    return exec();
}

void TFormConfig::LoadAllTabs()
{
    FillSearchCombos(imInit);
    TabSheetWorkTime->InitWorkTimeInfoTab();
    TabSheetUserInfo->InitUserInfoTab();
    FillGroupList();
    TabSheetAdminConfig->LoadAdminConfig();
    TabSheetMailConfig->LoadMailConfig();
    TabSheetMailContent->LoadMailContent();
}

void TFormConfig::FilterWorkTimeInfo()
{
    TabSheetWorkTime->FilterWorkTimeInfo();
}

void TFormConfig::FilterUserInfo()
{
    TabSheetUserInfo->FilterUserInfo();
}

void TFormConfig::FillSearchCombos(thInputMode mode)
{
    TabSheetUserInfo->FillSearchCombos(mode);
}

void TFormConfig::FillGroupList()
{
    TabSheetGroupInfo->FillGroupList();
}

void TFormConfig::ShowWorkTimeInfoResultCount()
{
    lblSearchResultCountWorkTime->setText(QString::number(FThPreviewWorkTimeInfoManager->Count()) +
                                          QStringLiteral("件"));
}

void TFormConfig::ShowUserInfoResultCount()
{
    lblSearchResultCountUserInfo->setText(QString::number(FThPreviewUserInfoManager->Count()) +
                                          QStringLiteral("件"));
}

void TFormConfig::UpdateSearchConditionControls()
{
    TabSheetWorkTime->UpdateSearchConditionControls();
    TabSheetUserInfo->UpdateSearchConditionControls();
}

void TFormConfig::ChkBSearchConditionClick()
{
    UpdateSearchConditionControls();
}
