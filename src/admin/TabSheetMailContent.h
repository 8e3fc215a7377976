#pragma once

#include "records/Enums.h"

#include <QWidget>

class TFormConfig;

// The administrator window's page of mail subject and body with the live preview.
class TTabSheetMailContent : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetMailContent(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page from the settings.
    void LoadMailContent();

private:
    TFormConfig& FOwner;
};
