#include "station/StationForms.h"

#include "admin/FormConfig.h"
#include "admin/FormEditAdminPassword.h"
#include "admin/FormEditWorkTimeData.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "station/FormBackGround.h"
#include "station/FormMain.h"
#include "station/FormPasswordAuth.h"
#include "widgets/StationLink.h"

void CreateStationForms()
{
    new TFormMain();
    // The windows below the station in the layers reach its window and paths through the link.
    TStationLink link;
    link.MainForm = []() -> QWidget* { return FormMain; };
    link.GetSaveDirPath = [] { return FormMain ? FormMain->GetSaveDirPath() : QString(); };
    link.GetSaveFilePath = [] { return FormMain ? FormMain->GetSaveFilePath() : QString(); };
    link.GetAutoBackupDir = [] { return FormMain ? FormMain->GetAutoBackupDir() : QString(); };
    link.GetLogoImgFilePath = [] { return FormMain ? FormMain->GetLogoImgFilePath() : QString(); };
    link.GetMyDocumentPath = [] { return FormMain ? FormMain->GetMyDocumentPath() : QString(); };
    link.GetPathImgPath = [] { return FormMain ? FormMain->GetPathImgPath() : QString(); };
    link.GetPathDataPath = [] { return FormMain ? FormMain->GetPathDataPath() : QString(); };
    SetStationLink(std::move(link));

    new TFormBackGround();
    new TFormConfig();
    new TFormEditAdminPassword();
    new TFormEditWorkTimeData();
    new TFormPasswordAuth();
    new TFormPreviewMetafileList();
    new TFormPrintMenu();
    new TFormSelectOutputType();
}

void DestroyStationForms()
{
    delete FormSelectOutputType;
    FormSelectOutputType = nullptr;
    delete FormPrintMenu;
    FormPrintMenu = nullptr;
    delete FormPreviewMetafileList;
    FormPreviewMetafileList = nullptr;
    delete FormPasswordAuth;
    FormPasswordAuth = nullptr;
    delete FormEditWorkTimeData;
    FormEditWorkTimeData = nullptr;
    delete FormEditAdminPassword;
    FormEditAdminPassword = nullptr;
    delete FormConfig;
    FormConfig = nullptr;
    delete FormBackGround;
    FormBackGround = nullptr;
    delete FormMain;
    FormMain = nullptr;
    SetStationLink(TStationLink());
}
