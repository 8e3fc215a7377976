#pragma once

#include <QDialog>

class QPushButton;

// Modal results carried by the hidden result buttons.
enum TModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2
};

// The base of every dialog: the shared look and the shared rules.
//  - Look: a fixed border without title-bar buttons, the dialog font "ＭＳ Ｐゴシック" 20 pixels
//    high, the background 0x00F8F7F5 (or the button face), no scaling with the screen.
//  - Hidden result buttons carry the dialog's result; they are never shown and never take the
//    mouse or the keyboard. The image buttons click them, so OK and Cancel have one path each.
//  - No key is bound to OK or Cancel: Esc, Return and Enter do nothing at the dialog's level
//    (a dialog that binds one handles it itself).
//  - Alt+F4 and the window manager's close take the Cancel path: they click the hidden cancel
//    button, so the dialog's own cancel rules hold; a dialog without one just closes.
//  - When shown, the dialog applies the topmost rule (SetFormTopMost) before its own show
//    work (FormShow, where the focus is set).
class TStyledDialog : public QDialog
{
    Q_OBJECT

public:
    enum TBackground
    {
        WindowColour,
        ButtonFace
    };

    explicit TStyledDialog(QWidget* parent = nullptr);

    // Esc and the window manager's close land here; see CloseRequested.
    void reject() override;

protected:
    // Caption, fixed client size, font height and background of the dialog.
    void ApplyDialogStyle(const QString& caption, const QSize& clientSize,
                          TBackground background = WindowColour, int fontPixelSize = 20);
    // A hidden result button: clicking it ends the modal loop with result.
    QPushButton* AddResultButton(const QString& objectName, const QString& caption, int result);
    // Runs the modal loop centred over the station window; the dialogs' ShowModal overloads
    // prepare their controls and call this.
    int ExecModal();

    // Show work of the dialog (focus and the like), run after the topmost rule.
    virtual void FormShow() {}
    // What a close from outside the dialog does: clicks the hidden button of result mrCancel
    // when there is one, otherwise closes with mrCancel.
    virtual void CloseRequested();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
