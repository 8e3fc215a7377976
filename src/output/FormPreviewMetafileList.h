#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QWidget;
class TImageButton;
class TThPrintManager;

// The print preview: the pages the print dialog has just built, one at a time, stretched to the
// window's width at a chosen zoom, with buttons to the previous and next page (wrapping round).
// The window keeps its size and zoom between openings.
class TFormPreviewMetafileList : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPreviewMetafileList(QWidget* parent = nullptr);
    ~TFormPreviewMetafileList() override;

    // Shows pages (not copied, not freed) from the first page on, modally.
    int ShowModal(TThPrintManager& pages);
    // Lays out and draws page PageIndex().
    void ShowPreviewPage();
    // 1.0 for "100%" up to 2.0 for "200%".
    double GetPreviewRatio() const;

    int PageIndex() const { return FPageIndex; }

    QWidget* PanelMenu = nullptr;
    QLabel* lblRaito = nullptr;
    QComboBox* CBPreviewRaito = nullptr;
    TImageButton* ImgBtnPrev = nullptr;
    QLabel* LblPages = nullptr;
    TImageButton* ImgBtnNext = nullptr;
    QScrollArea* SBPreview = nullptr;
    QLabel* ImgPreview = nullptr;

public Q_SLOTS:
    void ImgBtnPageChange();
    void CBPreviewRaitoChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPageLabel(int pageCount);

    TThPrintManager* FThPrintManager = nullptr;
    int FPageIndex = 0;
    QWidget* FContent = nullptr;
};

extern TFormPreviewMetafileList* FormPreviewMetafileList;
