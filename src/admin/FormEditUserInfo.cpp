/*
 * A modal dialog that adds a user or edits one: ID, name, group, a card ID read from the card
 * reader, and two mail addresses with test-mail buttons. ShowModal keeps pointers to the caller's
 * user record and time recorder and fills the group list under the recorder's data lock.
 * ApplyInputMode then fills or clears the controls for add or edit mode. On OK, EntriesToUser
 * copies the controls into the caller's record and CheckEntries returns the first failure message.
 * The hidden OK button is pressed only when that message is empty. The test-mail handler builds a
 * temporary user from the entries and sends one notice under the mail lock.
 */
#include "admin/FormEditUserInfo.h"

#include "admin/TestMailPrompts.h"
#include "mail/MailAddress.h"
#include "platform/CardReader.h"
#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StationAccess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

// Set by the constructor; the destructor clears it only while it still points at that dialog.
TFormEditUserInfo* FormEditUserInfo = nullptr;

TFormEditUserInfo::TFormEditUserInfo(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormEditUserInfo"));
    CreateControls();
    FormEditUserInfo = this;
}

void TFormEditUserInfo::CreateControls()
{
    ApplyDialogStyle(QStringLiteral("ユーザ情報"), QSize(600, 392));

    auto label = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    // Every edit built here is 28 pixels high, and its typing limit is set through SetTypingLimit.
    auto edit = [this](const char* name, int x, int y, int w, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, 28);
        SetTypingLimit(e, maxLength);
        return e;
    };
    // Each image button built here refuses focus, uses the release-picture setting given, and
    // starts on its Off picture.
    auto button = [this](TImageButton*& b, const char* name, const char* base, QRect geometry) {
        b = new TImageButton(QString::fromLatin1(base), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFocusPolicy(Qt::NoFocus);
        b->SetReleasePicture(TImageButton::ReleaseOver);
        b->LoadStatePicture(TImageButton::Off);
    };

    label(QStringLiteral("ユーザーID"), 24, 24);
    EditUserID = edit("EditUserID", 140, 20, 220, 15);
    // The ID edit takes no input-method text, like the two mail edits below.
    EditUserID->setAttribute(Qt::WA_InputMethodEnabled, false);
    label(QStringLiteral("氏名"), 24, 64);
    EditUserName = edit("EditUserName", 140, 60, 300, 20);
    label(QStringLiteral("グループ"), 24, 104);
    CBGroup = new QComboBox(this);
    CBGroup->setObjectName(QStringLiteral("CBGroup"));
    CBGroup->setGeometry(140, 100, 300, 28);
    CBGroup->setEditable(false);

    label(QStringLiteral("カードID"), 24, 144);
    lblCardID = new QLabel(this);
    lblCardID->setObjectName(QStringLiteral("lblCardID"));
    lblCardID->setGeometry(140, 140, 200, 28);
    lblCardID->setFrameShape(QFrame::StyledPanel);
    // A fixed-pitch face fits all sixteen digits of any card, so two cards that differ in the
    // last digit can be told apart.
    lblCardID->setFont(FixedDialogFont(20));
    lblCardID->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    button(ImgBtnReadCardInfo, "ImgBtnReadCardInfo", "btn_user_read_card", QRect(348, 141, 111, 25));
    button(ImgBtnDeleteCardInfo, "ImgBtnDeleteCardInfo", "btn_user_delete_card", QRect(467, 141, 111, 25));

    // Three red hint lines sit under the card field. The third starts empty and ApplyInputMode
    // fills it with the mode word, so it is the only one kept in a member.
    const QString hints[] = {QStringLiteral("カードリーダーの上にカードを置いて"),
                             QStringLiteral("読取ボタンを押してください"), QString()};
    QPalette red;
    red.setColor(QPalette::WindowText, Qt::red);
    for (int i = 0; i < 3; ++i) {
        auto* hint = new QLabel(hints[i], this);
        hint->setObjectName(QStringLiteral("lblMsg_%1").arg(i + 1));
        hint->setGeometry(140, 174 + i * 24, 440, 24);
        hint->setPalette(red);
        if (i == 2)
            lblMsg_3 = hint;
    }

    lblMail_1 = label(QStringLiteral("メール１"), 24, 258);
    EditMail_1 = edit("EditMail_1", 140, 254, 320, 255);
    EditMail_1->setAttribute(Qt::WA_InputMethodEnabled, false);
    button(ImgBtnSendTestMail_1, "ImgBtnSendTestMail_1", "btn_user_mail_test", QRect(470, 255, 86, 25));
    // The tag tells the shared test-mail handler which address edit and caption to use: 1 for mail
    // 1, 2 for mail 2.
    ImgBtnSendTestMail_1->SetTag(1);
    lblMail_2 = label(QStringLiteral("メール２"), 24, 298);
    EditMail_2 = edit("EditMail_2", 140, 294, 320, 255);
    EditMail_2->setAttribute(Qt::WA_InputMethodEnabled, false);
    button(ImgBtnSendTestMail_2, "ImgBtnSendTestMail_2", "btn_user_mail_test", QRect(470, 295, 86, 25));
    ImgBtnSendTestMail_2->SetTag(2);

    button(ImgBtnOK, "ImgBtnOK", "btn_config_add", QRect(170, 348, 111, 25));
    ImgBtnOK->SetBaseNameRule([this] {
        return FInputMode == imAdd ? QStringLiteral("btn_config_add") : QStringLiteral("btn_config_edit");
    });
    button(ImgBtnCancel, "ImgBtnCancel", "btn_cancel", QRect(318, 348, 111, 25));

    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormEditUserInfo::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormEditUserInfo::ImgBtnCancelClick);
    connect(ImgBtnReadCardInfo, &TImageButton::clicked, this, &TFormEditUserInfo::ImgBtnReadCardInfoClick);
    connect(ImgBtnDeleteCardInfo, &TImageButton::clicked, this,
            &TFormEditUserInfo::ImgBtnDeleteCardInfoClick);
    for (TImageButton* b : {ImgBtnSendTestMail_1, ImgBtnSendTestMail_2})
        connect(b, &TImageButton::clicked, this, [this, b] { ImgBtnSendTestMailClick(b->Tag()); });

    // The hidden result buttons carry the modal result; only the image buttons press them.
    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("登録"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);
}

TFormEditUserInfo::~TFormEditUserInfo()
{
    if (FormEditUserInfo == this)
        FormEditUserInfo = nullptr;
}

int TFormEditUserInfo::ShowModal(TThUserInfo& userInfo, TThTimeRecorder& timeRecorder, bool canUseFelica)
{
    FThUserInfo = &userInfo;
    FThTimeRecorder = &timeRecorder;
    // Without a reader the read button is disabled. The delete button stays usable, so a stored
    // card can still be cleared.
    ImgBtnReadCardInfo->setEnabled(canUseFelica);

    CBGroup->clear();
    {
        TThLockHolder lock(timeRecorder.DataLock());
        // Each line carries its group's ID: a data file of an earlier version may hold two
        // groups of one name, and the user stays in the one it belongs to.
        for (const auto& group : *timeRecorder.ThGroupInfoManager())
            CBGroup->addItem(group->GroupName(), group->GroupID());
    }
    // With no groups the index is -1, which EntriesToUser turns into group ID -1.
    CBGroup->setCurrentIndex(CBGroup->count() > 0 ? 0 : -1);
    // An empty user ID means a new user. Any other ID opens the dialog in edit mode with that
    // user's entries.
    FInputMode = userInfo.UserID().isEmpty() ? imAdd : imEdit;
    ApplyInputMode();

    return ExecModal();
}

void TFormEditUserInfo::ApplyInputMode()
{
    QString modeWord;
    if (FInputMode == imAdd) {
        EditUserID->clear();
        EditUserName->clear();
        EditMail_1->clear();
        EditMail_2->clear();
        // In add mode the first group is preselected, or no group when the list is empty.
        CBGroup->setCurrentIndex(CBGroup->count() > 0 ? 0 : -1);
        SetCardID(QString());
        modeWord = QStringLiteral("追加");
    } else {
        // Imported IDs and names may be longer than what can be typed; shown whole, they are
        // stored unchanged and the ID still finds its user.
        SetStoredText(EditUserID, FThUserInfo->UserID());
        SetStoredText(EditUserName, FThUserInfo->UserName());
        SetStoredText(EditMail_1, FThUserInfo->Mail_1());
        SetStoredText(EditMail_2, FThUserInfo->Mail_2());
        // findData returns -1 when no line carries the user's group ID, so no line is chosen and
        // the user is saved without a group.
        CBGroup->setCurrentIndex(CBGroup->findData(FThUserInfo->GroupID()));
        SetCardID(FThUserInfo->CardID());
        modeWord = QStringLiteral("編集");
    }
    // The ID can be typed only when adding. In edit mode CheckEntries looks the stored user up by
    // this ID.
    SetEditEnabled(EditUserID, FInputMode == imAdd);
    ImgBtnOK->LoadStatePicture(TImageButton::Off);
    setWindowTitle(QStringLiteral("ユーザ情報 - ") + modeWord + QStringLiteral(" - "));
    // The third hint line names the current mode, for example the add word in add mode.
    lblMsg_3->setText(QStringLiteral("カードがない場合は、未入力で") + modeWord +
                      QStringLiteral("してください"));
}

void TFormEditUserInfo::FormShow()
{
    // Focus goes to the first field that can be edited: the ID when adding, the name when editing.
    if (EditUserID->isEnabled())
        EditUserID->setFocus();
    else
        EditUserName->setFocus();
}

void TFormEditUserInfo::SetCardID(const QString& cardID)
{
    // The label is the only place the card ID is held between reads. EntriesToUser takes it from
    // here.
    lblCardID->setText(cardID);
}

void TFormEditUserInfo::EntriesToUser(TThUserInfo& user) const
{
    user.SetUserID(EditUserID->text());
    user.SetUserName(EditUserName->text());
    // No line chosen (the user's group was deleted): no group.
    user.SetGroupID(CBGroup->currentIndex() >= 0 ? CBGroup->currentData().toInt() : -1);
    // The card ID is whatever the last read, delete or ApplyInputMode left in the label.
    user.SetCardID(lblCardID->text());
    // The password is always set empty here, since this dialog has no password field.
    user.SetPassword(QString());
    user.SetMail_1(EditMail_1->text());
    user.SetMail_2(EditMail_2->text());
}

QString TFormEditUserInfo::CheckEntries(const TThUserInfo& user) const
{
    // The checks run in this order and stop at the first failure. For example, an empty ID
    // together with a malformed mail 1 reports only the ID.
    if (user.UserID().isEmpty())
        return QStringLiteral("ユーザーIDが未入力です");
    // The data file keeps text in code page 932: an ID that does not come back unchanged from it
    // (a character stored as "?" or as the code page's look-alike) could merge two users.
    if (!CodePage932::RoundTrips(user.UserID()))
        return QStringLiteral("ユーザーIDに使用できない文字が含まれています");
    if (user.UserName().isEmpty())
        return QStringLiteral("氏名が未入力です");
    // The name is held to CanEncode, not to the RoundTrips test used for the ID.
    if (!CodePage932::CanEncode(user.UserName()))
        return QStringLiteral("氏名に使用できない文字が含まれています");
    // An empty address is allowed. Only filled addresses must pass IsMailAddress.
    if (!user.Mail_1().isEmpty() && !IsMailAddress(user.Mail_1()))
        return QStringLiteral("メール１に入力されたメールアドレスが正しい形式ではありません");
    if (!user.Mail_2().isEmpty() && !IsMailAddress(user.Mail_2()))
        return QStringLiteral("メール２に入力されたメールアドレスが正しい形式ではありません");
    // The addresses are compared as exact strings. Two empty addresses, or only one filled, pass.
    // The same address in both is refused.
    if (!user.Mail_1().isEmpty() && !user.Mail_2().isEmpty() && user.Mail_1() == user.Mail_2())
        return QStringLiteral("メール１とメール２に入力されたメールアドレスが重複しています");

    // The lock is held until return and covers every lookup below. The caller shows any message
    // after the lock is released.
    TThLockHolder lock(FThTimeRecorder->DataLock());
    const TThUserInfoManager& users = *FThTimeRecorder->ThUserInfoManager();
    if (FInputMode == imAdd) {
        // In add mode the ID must be new, and a card, if one was read, must belong to no user.
        if (users.ExistsUserID(user.UserID()))
            return QStringLiteral("入力されたユーザーIDは既に存在します");
        if (!user.CardID().isEmpty() && users.ExistsCardID(user.CardID()))
            return QStringLiteral("既に存在するカードIDです");
    } else if (!user.CardID().isEmpty()) {
        // In edit mode, keeping the user's own card passes. A different card fails when any user
        // holds it. For example, a stored card A kept as A passes, while a change to B, held by
        // another user, is refused. A user found with no stored card counts as card "".
        const auto stored = users.GetUserInfoObjectFromUserID(user.UserID());
        const QString storedCard = stored ? stored->CardID() : QString();
        if (storedCard != user.CardID() && users.ExistsCardID(user.CardID()))
            return QStringLiteral("既に存在するカードIDです");
    }
    // An empty string means every check passed.
    return {};
}

void TFormEditUserInfo::ImgBtnOKClick()
{
    RunShowingErrors(this, [&] {
        if (!FThUserInfo || !FThTimeRecorder)
            return;
        // The entries go into the caller's record first, and CheckEntries judges that record.
        EntriesToUser(*FThUserInfo);
        const QString failure = CheckEntries(*FThUserInfo);
        if (!failure.isEmpty()) {
            ShowMessage(failure, this);
            return;
        }
        // Reached only when CheckEntries returned an empty string.
        BtnOK->click();
    });
}

void TFormEditUserInfo::ImgBtnCancelClick()
{
    BtnCancel->click();
}

void TFormEditUserInfo::ImgBtnReadCardInfoClick()
{
    RunShowingErrors(this, [&] {
        QString cardID;
        // A false return means the reader could not be used. cardID is cleared so the branch below
        // treats the attempt as a failed read.
        if (!ReadFelicaCardID(cardID)) {
            StationAccess().PlayStampSound(false);
            ShowMessage(QStringLiteral("カードリーダーが認識できません"), this);
            cardID.clear();
        }
        // A read ID replaces the shown one and plays the success sound. An empty ID clears the
        // field and plays the failure sound.
        if (!cardID.isEmpty()) {
            SetCardID(cardID);
            StationAccess().PlayStampSound(true);
        } else {
            StationAccess().PlayStampSound(false);
            ShowMessage(QStringLiteral("読み取りに失敗しました"), this);
            SetCardID(QString());
        }
    });
}

void TFormEditUserInfo::ImgBtnDeleteCardInfoClick()
{
    // Clears only the shown card ID. The record changes when OK copies the entries.
    SetCardID(QString());
}

void TFormEditUserInfo::ImgBtnSendTestMailClick(int tag)
{
    RunShowingErrors(this, [&] {
        // Does nothing without a recorder or for a tag other than 1 or 2.
        if (!FThTimeRecorder || (tag != 1 && tag != 2))
            return;
        bool sendOn = false;
        {
            TThLockHolder lock(FThTimeRecorder->DataLock());
            // Only the send flag is read under the data lock, and the lock is released before any
            // box opens.
            sendOn = FThTimeRecorder->ThConfigInfo()->UseSendMailFlg();
        }
        if (!sendOn) {
            ShowMessage(QStringLiteral("「メール送信設定画面」で「打刻時にメール配信を行う」にチェックが入っ"
                                       "ていないため送信できません"),
                        this);
            return;
        }
        // The tag picks both the address and the caption shown in the confirmation.
        const QString address = (tag == 1 ? EditMail_1 : EditMail_2)->text();
        const QString caption = (tag == 1 ? lblMail_1 : lblMail_2)->text();
        // A false answer from the confirmation returns without sending.
        if (!ConfirmTestMailAddress(caption, address, this))
            return;

        // A temporary user is built from the current, unsaved entries. The chosen address becomes
        // Mail_1 and Mail_2 is cleared, so only that address is set on the user sent.
        TThUserInfo user;
        EntriesToUser(user);
        user.SetMail_1(address);
        user.SetMail_2(QString());
        bool sent = false;
        {
            // The mail lock first, as everywhere: the send waits for a running sending thread
            // instead of sharing the mail clients with it. The data lock is not held here; the
            // notice is composed under it inside the send.
            TThLockHolder mail(FThTimeRecorder->MailLock());
            // Sent as an smWorkStart notice stamped with the current time.
            sent = FThTimeRecorder->SendStampMail(user, DateTime::Now(), smWorkStart, true);
        }
        ShowTestMailResult(sent, address, this);
    });
}
