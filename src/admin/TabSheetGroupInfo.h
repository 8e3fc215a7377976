#pragma once

#include "records/Enums.h"

#include <QWidget>

class QGroupBox;
class QListWidget;
class TFormConfig;
class TImageButton;

// The administrator window's page of groups.
class TTabSheetGroupInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetGroupInfo(TFormConfig& owner, QWidget* parent = nullptr);

    // Refills the group list from the recorder.
    void FillGroupList();

    QGroupBox* GBGroupList = nullptr;
    // Line n is group n of the recorder's group list.
    QListWidget* LBGroupList = nullptr;
    TImageButton* ImgBtnAddGroup = nullptr;
    TImageButton* ImgBtnEditGroup = nullptr;
    TImageButton* ImgBtnDeleteGroup = nullptr;

public Q_SLOTS:
    void ImgBtnAddGroupClick();
    void ImgBtnEditGroupClick();
    void ImgBtnDeleteGroupClick();
    void LBGroupListDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormConfig& FOwner;
};
