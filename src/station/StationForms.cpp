#include "station/StationForms.h"

#include "admin/FormConfig.h"
#include "admin/FormEditAdminPassword.h"
#include "admin/FormEditGroupInfo.h"
#include "admin/FormEditUserInfo.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/FormImportUserInfo.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "station/FormBackGround.h"
#include "station/FormMain.h"
#include "station/FormPasswordAuth.h"
#include "widgets/StationAccess.h"

#include <QCoreApplication>

namespace {

bool StationReaderFound()
{
    return FormMain && FormMain->FInstalledFelicaPort;
}

void PlayStationSound(bool success)
{
    if (FormMain)
        FormMain->PlaySound(success ? FormMain->FMSSoundTrue : FormMain->FMSSoundFalse);
}

} // namespace

void CreateStationForms()
{
    new TFormMain();
    // The windows below the station in the layers reach its window, paths, reader flag and
    // sounds through this.
    TStationAccess access;
    access.MainForm = []() -> QWidget* { return FormMain; };
    access.GetSaveDirPath = [] { return FormMain ? FormMain->GetSaveDirPath() : QString(); };
    access.GetSaveFilePath = [] { return FormMain ? FormMain->GetSaveFilePath() : QString(); };
    access.GetAutoBackupDir = [] { return FormMain ? FormMain->GetAutoBackupDir() : QString(); };
    access.GetLogoImgFilePath = [] { return FormMain ? FormMain->GetLogoImgFilePath() : QString(); };
    access.GetMyDocumentPath = [] { return FormMain ? FormMain->GetMyDocumentPath() : QString(); };
    access.GetPathImgPath = [] { return FormMain ? FormMain->GetPathImgPath() : QString(); };
    access.GetPathDataPath = [] { return FormMain ? FormMain->GetPathDataPath() : QString(); };
    access.InstalledFelicaPort = StationReaderFound;
    access.PlayStampSound = PlayStationSound;
    SetStationAccess(std::move(access));
    new TFormBackGround();
    // Each window belongs to the window that opens it, so the window system keeps it above its
    // opener (a dialog of no window is stacked on its own and can end up beneath the window
    // that waits for it). The backdrop belongs to none: it lies beneath the station.
    new TFormPasswordAuth(FormMain);
    new TFormConfig(FormMain);
    new TFormEditAdminPassword(FormConfig);
    new TFormEditGroupInfo(FormConfig);
    new TFormEditUserInfo(FormConfig);
    new TFormEditWorkTimeData(FormConfig);
    new TFormImportUserInfo(FormConfig);
    new TFormSelectOutputType(FormConfig);
    new TFormPrintMenu(FormConfig);
    new TFormPreviewMetafileList(FormPrintMenu);
}

void DestroyStationForms()
{
    // Owned windows go before their owners.
    delete FormPreviewMetafileList;
    FormPreviewMetafileList = nullptr;
    delete FormSelectOutputType;
    FormSelectOutputType = nullptr;
    delete FormPrintMenu;
    FormPrintMenu = nullptr;
    delete FormPasswordAuth;
    FormPasswordAuth = nullptr;
    delete FormImportUserInfo;
    FormImportUserInfo = nullptr;
    delete FormEditWorkTimeData;
    FormEditWorkTimeData = nullptr;
    delete FormEditUserInfo;
    FormEditUserInfo = nullptr;
    delete FormEditGroupInfo;
    FormEditGroupInfo = nullptr;
    delete FormEditAdminPassword;
    FormEditAdminPassword = nullptr;
    delete FormConfig;
    FormConfig = nullptr;
    delete FormBackGround;
    FormBackGround = nullptr;
    delete FormMain;
    FormMain = nullptr;
    SetStationAccess(TStationAccess());
}

void EndEventLoopOnProgramEnding()
{
    // exit() rather than quit(): quit() closes every window first, and the station's close
    // would ask its question again. Queued, so the slot that said it ends returns first.
    QObject::connect(
        FormMain, &TFormMain::ProgramEnding, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
