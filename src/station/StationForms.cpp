#include "StationForms.h"

#include "FormBackGround.h"
#include "FormConfig.h"
#include "FormMain.h"
#include "FormPasswordAuth.h"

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
