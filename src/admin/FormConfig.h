#pragma once

#include "records/Enums.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QWidget;
class TImageButton;
class TThTimeRecorder;
class TTabSheetAdminConfig;
class TTabSheetBackup;
class TTabSheetGroupInfo;
class TTabSheetMailConfig;
class TTabSheetMailContent;
class TTabSheetUserInfo;
class TTabSheetWorkTime;

// What one of the window's file dialogs opens with; prepared when the window is created and
// passed to GetOpenFileNameDialog / GetSaveFileNameDialog by the page that uses it.
struct TFileDialogSetup
{
    QString InitialPath; // proposed file (folder + "/" + name)
    QString Filter;      // Qt form, empty for all files
    QString DefaultExt;  // appended to a typed name without extension (save dialogs)
};

// The administrator window: the menu bar of image buttons and the seven pages (hidden tabs),
// each page its own class. The pages reach the recorder and the two listed copies through this
// frame; the routines the pages call on each other are forwarded here.
//
// Every way of closing the window (the menu's close button, Alt+F4, the window manager's close)
// runs the two close checks; Esc does nothing, as the window has no cancel button. The column
// widths of both lists are stored whenever it closes.
class TFormConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConfig(QWidget* parent = nullptr);
    ~TFormConfig() override;

    // Shows the window modally over the recorder; returns the modal result. Each opening starts
    // on the stamp-record page. When filling the pages fails, the data file is reloaded; when
    // that fails too, the program ends (ProgramEnding() turns true and the window is not
    // shown) on a file this account cannot read or one under another cipher key; on a damaged
    // one the administrator is asked whether to clear the data, and the program ends after No
    // or when the damaged file cannot be kept aside.
    int ShowModal(TThTimeRecorder& thTimeRecorder);
    // Fills every page from the recorder.
    void LoadAllTabs();
    // The window said that the program ends, without the exit work and with nothing in memory
    // saved: on the reload after pages that cannot be filled (a file it cannot read, a damaged
    // file that could not be kept aside, No to clearing damaged data), or after a restore whose
    // data file cannot be read again.
    bool ProgramEnding() const { return FProgramEnding; }
    // Closes the window, skipping the close checks, and asks the program to end as a reload
    // that failed does: the data in memory are no file's and are not saved.
    void EndProgram();
    // The data were cleared at the last opening after an unreadable data file (answered Yes);
    // the station writes no automatic backup from them.
    bool DataCleared() const { return FDataCleared; }

    TThTimeRecorder* ThTimeRecorder() const { return FThTimeRecorder; }
    TThUserInfoManager& PreviewUserInfoManager() { return *FThPreviewUserInfoManager; }
    TThWorkTimeInfoManager& PreviewWorkTimeInfoManager() { return *FThPreviewWorkTimeInfoManager; }

    // ---- forwarded to the pages that hold them ----
    void FilterWorkTimeInfo();
    void FilterUserInfo();
    void FillSearchCombos(thInputMode mode);
    void FillGroupList();
    void RefreshAutoBackupList();
    void ShowLogo();

    // The CSV exports of both list pages share the window's one save dialog (SaveDialogCsv):
    // proposes name in the folder last saved to (the documents folder at first) and remembers
    // the choice. Empty when cancelled.
    QString AskCsvSaveFileName(QWidget* parent, const QString& name);

    // Shows the number of listed records, or users, followed by "件" in the page's result label.
    void ShowWorkTimeInfoResultCount();
    void ShowUserInfoResultCount();
    // Enables each search input with its tick box (and colours the edits), on both list pages.
    void UpdateSearchConditionControls();
    // The one handler of every search-condition tick box (connect it to toggled).
    void ChkBSearchConditionClick();

    // Gives every page button its picture for the page on show ("_on") or not ("_off"); a
    // damaged picture is reported once per file and the button keeps the picture it showed.
    void RefreshMenuImages();
    // The click of the eight tagged menu buttons: 0-4, 6, 7 show a page (4 refreshes the
    // automatic-backup list first), 5 closes the window after the two checks.
    void ImgBtnMenuClick(int tag);
    void ImgBtnManualClick();
    void ImgBtnQAClick();

    // The window manager's close (and Alt+F4) takes the menu's close path.
    void reject() override;
    // Whatever ends the modal loop, the column widths are stored first.
    void done(int result) override;

    // The program ends while the window is open (the system asked it to): the close checks can
    // no longer ask, so what they would refuse is switched off in the settings before anything
    // is saved: the password lock without a password, the logo on the station without a logo.
    // Each change is traced. Nothing happens while the window is shut.
    void EnforceCloseChecks();

    // For tests: runs before the pages are filled on each opening; a throw stands for a page
    // that cannot be filled.
    static void SetLoadAllTabsProbe(std::function<void()> probe);

    // The result labels: created by the frame on their pages, right-aligned and transparent;
    // each page places its label in its own layout.
    QLabel* lblSearchResultCountWorkTime = nullptr;
    QLabel* lblSearchResultCountUserInfo = nullptr;

    // The save dialog of both CSV exports (see AskCsvSaveFileName).
    TFileDialogSetup SaveDialogCsv;

    QWidget* PanelMenu = nullptr;
    QLabel* ImgBG = nullptr;
    TImageButton* ImgBtnMenuWorkTime = nullptr;
    TImageButton* ImgBtnMenuUserInfo = nullptr;
    TImageButton* ImgBtnMenuGroupInfo = nullptr;
    TImageButton* ImgBtnMenuConfigAdmin = nullptr;
    TImageButton* ImgBtnMenuBackup = nullptr;
    TImageButton* ImgBtnMenuClose = nullptr;
    TImageButton* ImgBtnMenuConfigMail = nullptr;
    TImageButton* ImgBtnMenuMailContent = nullptr;
    TImageButton* ImgBtnManual = nullptr;
    TImageButton* ImgBtnQA = nullptr;

    QStackedWidget* PCConfig = nullptr;
    TTabSheetWorkTime* TabSheetWorkTime = nullptr;
    TTabSheetUserInfo* TabSheetUserInfo = nullptr;
    TTabSheetGroupInfo* TabSheetGroupInfo = nullptr;
    TTabSheetAdminConfig* TabSheetAdminConfig = nullptr;
    TTabSheetBackup* TabSheetBackup = nullptr;
    TTabSheetMailConfig* TabSheetMailConfig = nullptr;
    TTabSheetMailContent* TabSheetMailContent = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void CreateMenu();
    void FormShow();
    void FormCloseQuery();
    // The two checks of the close button; false (with the message shown) keeps the window open.
    bool CanClose();
    bool PasswordLockWithoutPassword() const;
    bool LogoFlagWithoutLogo() const;
    void LoadAllTabsOrRecover();
    // The page each page button shows, by tag; null for the close button and unknown tags.
    QWidget* PageOfTag(int tag) const;

    TThTimeRecorder* FThTimeRecorder = nullptr;
    std::unique_ptr<TThUserInfoManager> FThPreviewUserInfoManager;
    std::unique_ptr<TThWorkTimeInfoManager> FThPreviewWorkTimeInfoManager;
    bool FProgramEnding = false;
    bool FDataCleared = false;
};

extern TFormConfig* FormConfig;
