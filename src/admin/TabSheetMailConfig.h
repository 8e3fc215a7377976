#pragma once

#include "records/Enums.h"

#include <QWidget>

class TFormConfig;

// The administrator window's page of mail server settings.
class TTabSheetMailConfig : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetMailConfig(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page from the settings.
    void LoadMailConfig();

private:
    TFormConfig& FOwner;
};
