#pragma once

#include "records/Enums.h"

#include <QWidget>

class TFormConfig;

// The administrator window's page of administrator settings (lock and password, logo, background colour, note tags).
class TTabSheetAdminConfig : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetAdminConfig(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page from the settings.
    void LoadAdminConfig();

private:
    TFormConfig& FOwner;
};
