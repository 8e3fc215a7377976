#include "station/StationForms.h"

#include "station/FormBackGround.h"
#include "admin/FormConfig.h"
#include "admin/FormEditWorkTimeData.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "station/FormMain.h"
#include "station/FormPasswordAuth.h"

void CreateStationForms()
{
    new TFormMain();
    new TFormBackGround();
    new TFormConfig();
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
    delete FormConfig;
    FormConfig = nullptr;
    delete FormBackGround;
    FormBackGround = nullptr;
    delete FormMain;
    FormMain = nullptr;
}
