#include "station/StationForms.h"

#include "station/FormBackGround.h"
#include "admin/FormConfig.h"
#include "station/FormMain.h"
#include "station/FormPasswordAuth.h"

void CreateStationForms()
{
    new TFormMain();
    new TFormBackGround();
    new TFormConfig();
    new TFormPasswordAuth();
}

void DestroyStationForms()
{
    delete FormPasswordAuth;
    FormPasswordAuth = nullptr;
    delete FormConfig;
    FormConfig = nullptr;
    delete FormBackGround;
    FormBackGround = nullptr;
    delete FormMain;
    FormMain = nullptr;
}
