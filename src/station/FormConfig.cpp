/*
 * Holds the administrator dialog: ShowModal keeps the recorder, fills the pages, then runs the
 * dialog modally and returns its result.
 */
#include "FormConfig.h"

#include "MessageDialogs.h"

TFormConfig* FormConfig = nullptr;

TFormConfig::TFormConfig(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormConfig"));
    setWindowTitle(ApplicationTitle());
    resize(1024, 700);
    FormConfig = this;
}

int TFormConfig::ShowModal(TThTimeRecorder& thTimeRecorder)
{
    FThTimeRecorder = &thTimeRecorder;
    LoadAllTabs();
    return exec();
}

void TFormConfig::LoadAllTabs()
{
}
