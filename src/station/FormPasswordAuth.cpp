/*
 * The password dialog that a modal caller gets through ShowModal: the outcome is 1 after an
 * accepted entry and 2 after Cancel. Both image buttons work through hidden push buttons. Those
 * push buttons set FClosing and then call done. reject and closeEvent refuse to close while
 * FClosing is false, so only OK and Cancel end the dialog. Esc and the window's close button do
 * not.
 */
#include "station/FormPasswordAuth.h"

#include "records/InstallSettings.h"
#include "records/ThConfigInfo.h"
#include "records/ThTimeRecorder.h"
#include "station/FormMain.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormPasswordAuth* FormPasswordAuth = nullptr;

namespace {
// The results exec returns, in the place of QDialog's Accepted and Rejected codes.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;
} // namespace

TFormPasswordAuth::TFormPasswordAuth(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormPasswordAuth"));
    setWindowTitle(QStringLiteral("パスワード認証"));
    setFixedSize(362, 140);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xF8));
    setPalette(pal);
    QFont dialogFont;
    dialogFont.setFamilies(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    dialogFont.setPixelSize(20);
    setFont(dialogFont);

    Label1 = new QLabel(QStringLiteral("パスワードを入力してください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(59, 16);
    Label1->adjustSize();

    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setGeometry(83, 48, 196, EditPassword->sizeHint().height());
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Input methods are off, so keys go straight into the password field.
    EditPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Lets Enter typed in the field run the same check as the OK image button (see eventFilter).
    EditPassword->installEventFilter(this);

    ImgBtnOK = new TImageButton(QStringLiteral("btn_auth"), this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(56, 95, 111, 25);
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(192, 95, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormPasswordAuth::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormPasswordAuth::ImgBtnCancelClick);

    // The hidden result buttons carry the modal result; only the image buttons press them.
    BtnOK = new QPushButton(QStringLiteral("認証"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("終了"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnOK, BtnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
    }
    // FClosing must be set before done, or the reject override would swallow the close.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        FClosing = true;
        done(kModalOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        FClosing = true;
        done(kModalCancel);
    });

    FormPasswordAuth = this;
}

int TFormPasswordAuth::ShowModal(TThTimeRecorder& thTimeRecorder)
{
    FThTimeRecorder = &thTimeRecorder;
    // Cleared on every show, so a previous run's finished close does not let Esc or the close
    // button end this one.
    FClosing = false;
    CentreOverMainForm(this);
    return exec();
}

void TFormPasswordAuth::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetFormTopMost(this);
    EditPassword->setFocus();
    // Cleared on every show, so an earlier attempt's text is never left in the field.
    EditPassword->clear();
}

void TFormPasswordAuth::ImgBtnOKClick()
{
    // Without a recorder from ShowModal there is nothing to check against, so OK does nothing.
    if (!FThTimeRecorder)
        return;
    const QString typed = EditPassword->text();
    TThConfigInfo* config = FThTimeRecorder->ThConfigInfo();
    // Blanking the phrase in install.ini is how an installation switches the reset off:
    // nothing typed matches it then, not even an empty field.
    const QString resetPhrase = InstallSettings::Current().ResetPhrase();
    // The reset phrase is checked before the stored password. If the phrase is set and typed
    // exactly, the admin password is reset and the dialog ends with 1. A wrong entry only shows a
    // message, leaving the dialog open with its text.
    if (!resetPhrase.trimmed().isEmpty() && typed == resetPhrase) {
        config->ResetAdminPassword();
        ShowMessage(QStringLiteral("パスワードを初期化しました"), this);
        BtnOK->click();
    } else if (!config->AdminPasswordMatches(typed)) {
        ShowMessage(QStringLiteral("パスワードが違います"), this);
    } else {
        BtnOK->click();
    }
}

void TFormPasswordAuth::ImgBtnCancelClick()
{
    BtnCancel->click();
}

bool TFormPasswordAuth::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Consumed here, so the key does not also reach the dialog's own key handling.
            ImgBtnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPasswordAuth::keyPressEvent(QKeyEvent* event)
{
    // No key is bound to OK or Cancel outside the password field; Esc does nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormPasswordAuth::reject()
{
    // Esc reaches here; only a close started by a result button passes through.
    if (FClosing)
        QDialog::reject();
}

void TFormPasswordAuth::closeEvent(QCloseEvent* event)
{
    // The window's close button is ignored in the same way until a result button has set FClosing.
    if (FClosing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
