#include "station/StationForms.h"

#include "admin/FormConfig.h"
#include "admin/FormEditGroupInfo.h"
#include "admin/FormEditUserInfo.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/FormImportUserInfo.h"
#include "admin/StationLink.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "station/FormBackGround.h"
#include "station/FormMain.h"
#include "station/FormPasswordAuth.h"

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
    // The administrator dialogs read the reader flag and play the station's sounds.
    StationLink::SetStationLink({StationReaderFound, PlayStationSound});
    new TFormBackGround();
    new TFormConfig();
    new TFormEditGroupInfo();
    new TFormEditUserInfo();
    new TFormEditWorkTimeData();
    new TFormImportUserInfo();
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
    delete FormImportUserInfo;
    FormImportUserInfo = nullptr;
    delete FormEditWorkTimeData;
    FormEditWorkTimeData = nullptr;
    delete FormEditUserInfo;
    FormEditUserInfo = nullptr;
    delete FormEditGroupInfo;
    FormEditGroupInfo = nullptr;
    delete FormConfig;
    FormConfig = nullptr;
    StationLink::SetStationLink({});
    delete FormBackGround;
    FormBackGround = nullptr;
    delete FormMain;
    FormMain = nullptr;
}
