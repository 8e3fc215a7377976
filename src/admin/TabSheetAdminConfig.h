#pragma once

#include "records/Enums.h"

#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class TFormConfig;
class TImageButton;

// The administrator window's page of administrator settings: the password lock and its
// password, the automatic tags of the note column, the logo of the station and the station's
// background colour. Every change goes into the settings at once; the data file is written when
// the window closes. The logo is a file of its own ("logo.png" in the data folder), written and
// deleted here at once.
class TTabSheetAdminConfig : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetAdminConfig(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page from the settings.
    void LoadAdminConfig();
    // Stores the page into the settings (with the two normalisations of the settings the page
    // does not show) and fills the page again.
    void AdminConfigUpdateEvent();
    // Attaches (true) or detaches the change handler of the four boxes.
    void SetAdminConfigEvents(bool attach);
    // Loads the logo file into the preview (empty when there is none).
    void ShowLogo();
    // The preview holds a picture.
    bool HasLogoPicture() const { return !FLogo.isNull() && FLogo.width() > 0; }

    void ImgBtnAdminPasswordClick();
    void ImgBtnLoadLogoClick();
    void ImgBtnDelLogoClick();
    void ImgBtnChageAppBGColorDblClick();

    QCheckBox* ChkBUseAdminPassword = nullptr;
    QLineEdit* EditAdminPassword = nullptr;
    TImageButton* ImgBtnAdminPassword = nullptr;
    QCheckBox* ChkBUseAutoInputEtcData = nullptr;
    QCheckBox* ChkBUseLogo = nullptr;
    QFrame* FrameLogo = nullptr;
    QLabel* ImgLogo = nullptr;
    TImageButton* ImgBtnLoadLogo = nullptr;
    TImageButton* ImgBtnDelLogo = nullptr;
    QCheckBox* ChkBUseAppBGColor = nullptr;
    QFrame* ShapeAppBGColor = nullptr;
    QLabel* lblAppBGColor = nullptr;
    TImageButton* ImgBtnChageAppBGColor = nullptr;

private:
    void CreateControls();
    void SetSwatchColor(int bgr);
    // Loads a picture file by its extension and writes it as the PNG logo file.
    void SaveLogoFrom(const QString& fileName);

    TFormConfig& FOwner;
    bool FEventsAttached = false;
    int FSwatchColor = 0;
    QPixmap FLogo;
};
