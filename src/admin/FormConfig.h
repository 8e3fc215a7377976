#pragma once

#include "records/Enums.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QDialog>
#include <memory>

class QLabel;
class QStackedWidget;
class TThTimeRecorder;
class TTabSheetAdminConfig;
class TTabSheetBackup;
class TTabSheetGroupInfo;
class TTabSheetMailConfig;
class TTabSheetMailContent;
class TTabSheetUserInfo;
class TTabSheetWorkTime;

// The administrator window: the menu bar and the seven pages, each page its own class. The
// pages reach the recorder and the two listed copies through this frame; the routines the pages
// call on each other are forwarded here.
class TFormConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConfig(QWidget* parent = nullptr);
    ~TFormConfig() override;

    // Shows the window modally over the recorder; returns the modal result.
    int ShowModal(TThTimeRecorder& thTimeRecorder);
    // Fills every page from the recorder.
    void LoadAllTabs();
    // The window asked the program to end without the exit work (a reload answered No).
    bool ProgramEnding() const { return FProgramEnding; }

    TThTimeRecorder* ThTimeRecorder() const { return FThTimeRecorder; }
    TThUserInfoManager& PreviewUserInfoManager() { return *FThPreviewUserInfoManager; }
    TThWorkTimeInfoManager& PreviewWorkTimeInfoManager() { return *FThPreviewWorkTimeInfoManager; }

    // ---- forwarded to the pages that hold them ----
    void FilterWorkTimeInfo();
    void FilterUserInfo();
    void FillSearchCombos(thInputMode mode);
    void FillGroupList();

    // Shows the number of listed records, or users, followed by "件" in the page's result label.
    void ShowWorkTimeInfoResultCount();
    void ShowUserInfoResultCount();
    // Enables each search input with its tick box (and colours the edits), on both list pages.
    void UpdateSearchConditionControls();
    // The one handler of every search-condition tick box (connect it to toggled).
    void ChkBSearchConditionClick();

    // The result labels: created by the frame on their pages, right-aligned and transparent; each
    // page places its label in its own layout.
    QLabel* lblSearchResultCountWorkTime = nullptr;
    QLabel* lblSearchResultCountUserInfo = nullptr;

    QStackedWidget* PCConfig = nullptr;
    TTabSheetWorkTime* TabSheetWorkTime = nullptr;
    TTabSheetUserInfo* TabSheetUserInfo = nullptr;
    TTabSheetGroupInfo* TabSheetGroupInfo = nullptr;
    TTabSheetAdminConfig* TabSheetAdminConfig = nullptr;
    TTabSheetBackup* TabSheetBackup = nullptr;
    TTabSheetMailConfig* TabSheetMailConfig = nullptr;
    TTabSheetMailContent* TabSheetMailContent = nullptr;

private:
    TThTimeRecorder* FThTimeRecorder = nullptr;
    std::unique_ptr<TThUserInfoManager> FThPreviewUserInfoManager;
    std::unique_ptr<TThWorkTimeInfoManager> FThPreviewWorkTimeInfoManager;
    bool FProgramEnding = false;
};

extern TFormConfig* FormConfig;
