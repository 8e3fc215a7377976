#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TImageButton;
class TThTimeRecorder;

// Stands between the administrator button and the administrator window while the password
// lock is on. The installation's reset phrase switches the lock off.
class TFormPasswordAuth : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPasswordAuth(QWidget* parent = nullptr);

    // 1 (OK): access granted; 2 (Cancel): refused.
    int ShowModal(TThTimeRecorder& thTimeRecorder);

    QLabel* Label1 = nullptr;
    QLineEdit* EditPassword = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

public Q_SLOTS:
    void ImgBtnOKClick();
    void ImgBtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Only the hidden result buttons end the prompt: Esc and the window system do nothing.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    TThTimeRecorder* FThTimeRecorder = nullptr;
    bool FClosing = false;
};

extern TFormPasswordAuth* FormPasswordAuth;
