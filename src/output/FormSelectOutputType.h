#pragma once

#include "records/Enums.h"
#include "widgets/StyledDialog.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class TImageButton;

// Asks how stamp records are to be output, before a stamp-record CSV export or print: grouped
// by user, or as listed. Created once and reused, so the last choice is preselected the next
// time, for CSV and print alike; the grouped output is preselected at first.
class TFormSelectOutputType : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormSelectOutputType(QWidget* parent = nullptr);

    // Shows the dialog for the target (its OK button shows the save or the printer pictures).
    // outputType receives the choice whatever the result; returns 1 (OK) or 2 (Cancel). Throws
    // ETallyportError before showing anything when the OK button's picture cannot be loaded.
    int ShowModal(thOutputType& outputType, thOutputTarget outputTarget);

    thOutputTarget OutputTarget() const { return FOutputTarget; }

    QGroupBox* GBSelectOutputType = nullptr;
    QRadioButton* RBCalculation = nullptr;
    QRadioButton* RBNotCalculation = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void ImgBtnOKClick();
    void ImgBtnCancelClick();

    thOutputTarget FOutputTarget = otCSVFile;
};

extern TFormSelectOutputType* FormSelectOutputType;
