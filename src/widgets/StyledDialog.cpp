/*
 * Base for the program's fixed-size modal dialogs. ApplyDialogStyle sets the caption, size,
 * background and font. AddResultButton adds hidden, unfocusable buttons that end the dialog with
 * their result, which is also tagged in a modalResult property. ExecModal centres the dialog over
 * the main form and runs it. Escape, the window's close and reject() all go through
 * CloseRequested, which clicks the button tagged mrCancel so its handlers run, and otherwise ends
 * with mrCancel.
 */
#include "widgets/StyledDialog.h"

#include "widgets/FormConventions.h"

#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>

TStyledDialog::TStyledDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

void TStyledDialog::ApplyDialogStyle(const QString& caption, const QSize& clientSize, TBackground background,
                                     int fontPixelSize)
{
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background == ButtonFace ? ButtonFaceColor() : DialogBackgroundColor());
    setPalette(pal);
    setFont(DialogFont(fontPixelSize));
}

QPushButton* TStyledDialog::AddResultButton(const QString& objectName, const QString& caption, int result)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    button->setProperty("modalResult", result);
    button->setAutoDefault(false);
    button->setDefault(false);
    // No focus and no auto-default keep Return from pressing any of these buttons.
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

int TStyledDialog::ExecModal()
{
    // Clears the result of an earlier run before the dialog is shown again.
    setResult(mrNone);
    CentreOverMainForm(this);
    return exec();
}

void TStyledDialog::CloseRequested()
{
    // Searches only direct children; the first button tagged mrCancel is clicked and the search
    // stops.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->property("modalResult").toInt() == mrCancel) {
            button->click();
            return;
        }
    }
    done(mrCancel);
}

void TStyledDialog::reject()
{
    CloseRequested();
}

void TStyledDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetFormTopMost(this);
    FormShow();
}

void TStyledDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed without passing on, so Escape never rejects and Return never presses a default
        // button.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
