/*
 * Shows the backdrop window. Showing it maximises it and raises the station above the other
 * windows, and closing it ends that. Keys pressed on it go to the station's mode keys.
 */
#include "station/FormBackGround.h"

#include "station/FormMain.h"
#include "widgets/FormConventions.h"
#include "widgets/MessageDialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>

TFormBackGround* FormBackGround = nullptr;

TFormBackGround::TFormBackGround(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormBackGround"));
    // The window list names the backdrop as it names the station, not by the program's file name.
    setWindowTitle(FormMain ? FormMain->windowTitle() : ApplicationTitle());
    resize(1072, 712);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    SetColor(0);
    FormBackGround = this;
}

void TFormBackGround::SetColor(int bgrColor)
{
    FColor = bgrColor;
    QPalette pal = palette();
    // The settings hold 0x00BBGGRR, so the low byte is red: 0x0000FF gives pure red.
    pal.setColor(QPalette::Window, QColor(bgrColor & 0xFF, (bgrColor >> 8) & 0xFF, (bgrColor >> 16) & 0xFF));
    setPalette(pal);
}

void TFormBackGround::FormShow()
{
    // FormShow also runs from showEvent; the check leaves a window that is already maximised
    // alone.
    if (!isMaximized())
        showMaximized();
    if (FormMain)
        SetFormTopMost(FormMain, true);
}

void TFormBackGround::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFormBackGround::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The station leaves its top-most state when the backdrop closes.
    if (FormMain)
        SetFormTopMost(FormMain, false);
}

void TFormBackGround::keyPressEvent(QKeyEvent* event)
{
    // The mode keys work while the backdrop has the focus.
    if (FormMain)
        FormMain->FormKeyDown(event->key());
    QWidget::keyPressEvent(event);
}
