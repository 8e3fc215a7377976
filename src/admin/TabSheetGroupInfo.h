#pragma once

#include "records/Enums.h"

#include <QWidget>

class TFormConfig;

// The administrator window's page of groups.
class TTabSheetGroupInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetGroupInfo(TFormConfig& owner, QWidget* parent = nullptr);

    // Refills the group list from the recorder.
    void FillGroupList();

private:
    TFormConfig& FOwner;
};
