/*
 * Builds the mail-server page of the administrator window and keeps it tied to the recorder's
 * settings object, which is the only state the controls reflect. A user change of a tick box, an
 * edit or the retry count runs MailConfigUpdateEvent. That method first rejects text that code
 * page 932 cannot keep, then copies every control into the settings under the data lock, and then
 * calls LoadMailConfig to write the settings back and work out which controls are enabled. Change
 * handlers are detached while the page writes into its own controls and attached again at the end,
 * so filling never starts another store. The two SSL tick boxes also reset their port before
 * storing, and the test button sends a sample stamp mail through the recorder's mail clients while
 * holding the mail lock.
 */
#include "admin/TabSheetMailConfig.h"

#include "admin/FormConfig.h"
#include "admin/TestMailPrompts.h"
#include "mail/ThMailClients.h"
#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <exception>
#include <optional>

namespace {

// The plain ports also replace a port edit whose text does not parse as a number; the SSL ports
// are written only when an SSL box is ticked.
constexpr int kSmtpDefaultPort = 25;
constexpr int kSmtpSslPort = 465;
constexpr int kPop3DefaultPort = 110;
constexpr int kPop3SslPort = 995;

constexpr int kFieldWidth = 404;
constexpr int kPortWidth = 100;
constexpr int kEditHeight = 30;

// The input method is off unless asked for, so the edits for addresses, accounts and ports take
// plain keystrokes.
QLineEdit* MakeEdit(const QString& name, QWidget* parent, int x, int y, int w, bool inputMethod = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, w, kEditHeight);
    edit->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    return edit;
}

QLineEdit* MakePasswordEdit(const QString& name, QWidget* parent, int x, int y)
{
    QLineEdit* edit = MakeEdit(name, parent, x, y, kFieldWidth);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*" per character
    // Set again after setEchoMode, which in Qt also adjusts this attribute, so a password edit
    // never composes text.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

// The size fits the text in the font of the moment; FitTexts sizes it again once the page has its
// final font.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QCheckBox* MakeCheck(const QString& name, const QString& text, QWidget* parent, int x, int y)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    check->move(x, y);
    check->adjustSize();
    return check;
}

// A group box whose tick box sits on its top edge in place of a caption.
QGroupBox* MakeTickedGroup(const QString& name, QWidget* parent, const QRect& rect, QCheckBox*& check,
                           const QString& checkName, const QString& text)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    group->setGeometry(rect);
    // The tick box is a sibling of the group, not its child, placed 12 px in and 14 px above the
    // group's top so that it straddles the frame line; a child would be clipped at the group's
    // edge.
    check = MakeCheck(checkName, text, parent, rect.x() + 12, rect.y() - 14);
    // An opaque background hides the frame line behind the text, and raise puts the box above the
    // group in stacking order so the line cannot draw over it.
    check->setAutoFillBackground(true);
    // FitTexts looks for this property to widen such boxes.
    check->setProperty("onGroupEdge", true);
    check->raise();
    return group;
}

void SetTextIfChanged(QLineEdit* edit, const QString& text)
{
    // Setting the same text again would move the caret to the end while the user types.
    if (edit->text() != text)
        edit->setText(text);
}

void SetCheckedIfChanged(QCheckBox* check, bool checked)
{
    if (check->isChecked() != checked)
        check->setChecked(checked);
}

// Reads a port edit: "587" gives 587, while an empty edit or "abc" fails toInt and gives
// defaultPort, e.g. 25 for SMTP. Any integer toInt accepts is returned as it is.
int PortOrDefault(const QString& text, int defaultPort)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : defaultPort;
}

} // namespace

// Controls sit at fixed pixel positions. The handlers are attached last, once every control
// pointer they use, including those in Edits(), is set.
TTabSheetMailConfig::TTabSheetMailConfig(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetMailConfig"));

    GBSendMail = MakeTickedGroup(QStringLiteral("GBSendMail"), this, QRect(10, 18, 922, 536), ChkBSendMail,
                                 QStringLiteral("ChkBSendMail"), QStringLiteral("打刻時にメール配信を行う"));

    GBConfigSMTP = new QGroupBox(QStringLiteral("送信サーバー設定"), GBSendMail);
    GBConfigSMTP->setObjectName(QStringLiteral("GBConfigSMTP"));
    GBConfigSMTP->setGeometry(16, 30, 436, 302);
    MakeLabel(QStringLiteral("SMTPサーバーのアドレス"), GBConfigSMTP, 16, 36);
    EditSmtpAddress = MakeEdit(QStringLiteral("EditSmtpAddress"), GBConfigSMTP, 16, 62, kFieldWidth);
    MakeLabel(QStringLiteral("SMTP接続に使うポート番号"), GBConfigSMTP, 16, 102);
    EditSMTPPort = MakeEdit(QStringLiteral("EditSMTPPort"), GBConfigSMTP, 16, 128, kPortWidth);
    ChkBUseSmtpSsl =
        MakeCheck(QStringLiteral("ChkBUseSmtpSsl"), QStringLiteral("SSL接続"), GBConfigSMTP, 132, 130);
    // Kept as a member because the test-mail prompt is given this label's text.
    lblFromAddress = MakeLabel(QStringLiteral("送信に使用するメールアドレス"), GBConfigSMTP, 16, 168);
    lblFromAddress->setObjectName(QStringLiteral("lblFromAddress"));
    EditFromAddress = MakeEdit(QStringLiteral("EditFromAddress"), GBConfigSMTP, 16, 194, kFieldWidth);
    MakeLabel(QStringLiteral("送信者名"), GBConfigSMTP, 16, 234);
    // The sender name is the one Japanese text of the page: the input method stays available.
    EditSenderName = MakeEdit(QStringLiteral("EditSenderName"), GBConfigSMTP, 16, 260, kFieldWidth, true);

    GBSendRetryMail = MakeTickedGroup(QStringLiteral("GBSendRetryMail"), GBSendMail, QRect(16, 366, 436, 86),
                                      ChkBSendRetryMail, QStringLiteral("ChkBSendRetryMail"),
                                      QStringLiteral("送信失敗の際に再送する"));
    MakeLabel(QStringLiteral("再送を行う回数"), GBSendRetryMail, 16, 34);
    CBMailRetryCount = new QComboBox(GBSendRetryMail);
    CBMailRetryCount->setObjectName(QStringLiteral("CBMailRetryCount"));
    // Item i stands for i+1 retries; LoadMailConfig and MailConfigUpdateEvent convert between
    // index and count.
    CBMailRetryCount->addItems({QStringLiteral("１回"), QStringLiteral("２回"), QStringLiteral("３回"),
                                QStringLiteral("４回"), QStringLiteral("５回")});
    CBMailRetryCount->setEditable(false);
    CBMailRetryCount->setGeometry(180, 30, 120, kEditHeight + 2);

    ImgBtnSendTestMail = new TImageButton(QStringLiteral("btn_config_mail_test"), GBSendMail);
    ImgBtnSendTestMail->setObjectName(QStringLiteral("ImgBtnSendTestMail"));
    ImgBtnSendTestMail->setFocusPolicy(Qt::NoFocus);
    ImgBtnSendTestMail->SetHasDisablePicture(true);
    ImgBtnSendTestMail->move(16, 470);
    ImgBtnSendTestMail->LoadStatePicture(TImageButton::Off);
    ImgBtnSendTestMail->adjustSize();

    GBConfigSMTPAuth =
        MakeTickedGroup(QStringLiteral("GBConfigSMTPAuth"), GBSendMail, QRect(470, 44, 436, 170),
                        ChkBSmtpAuth, QStringLiteral("ChkBSmtpAuth"), QStringLiteral("SMTP認証が必要"));
    MakeLabel(QStringLiteral("SMTPのアカウント"), GBConfigSMTPAuth, 16, 28);
    EditSmtpAccount = MakeEdit(QStringLiteral("EditSmtpAccount"), GBConfigSMTPAuth, 16, 54, kFieldWidth);
    MakeLabel(QStringLiteral("SMTPのパスワード"), GBConfigSMTPAuth, 16, 94);
    EditSmtpPassword = MakePasswordEdit(QStringLiteral("EditSmtpPassword"), GBConfigSMTPAuth, 16, 120);

    GBConfigPopBeforeSMTP = MakeTickedGroup(
        QStringLiteral("GBConfigPopBeforeSMTP"), GBSendMail, QRect(470, 236, 436, 296), ChkBUsePop3,
        QStringLiteral("ChkBUsePop3"), QStringLiteral("POP Before SMTPによる認証が必要"));
    MakeLabel(QStringLiteral("POP3サーバーのアドレス"), GBConfigPopBeforeSMTP, 16, 28);
    EditPop3Address = MakeEdit(QStringLiteral("EditPop3Address"), GBConfigPopBeforeSMTP, 16, 54, kFieldWidth);
    MakeLabel(QStringLiteral("ポート番号"), GBConfigPopBeforeSMTP, 16, 94);
    EditPop3Port = MakeEdit(QStringLiteral("EditPop3Port"), GBConfigPopBeforeSMTP, 16, 120, kPortWidth);
    ChkBUsePop3Ssl = MakeCheck(QStringLiteral("ChkBUsePop3Ssl"), QStringLiteral("SSL接続"),
                               GBConfigPopBeforeSMTP, 132, 122);
    MakeLabel(QStringLiteral("POP3のアカウント"), GBConfigPopBeforeSMTP, 16, 160);
    EditPop3Account =
        MakeEdit(QStringLiteral("EditPop3Account"), GBConfigPopBeforeSMTP, 16, 186, kFieldWidth);
    MakeLabel(QStringLiteral("POP3のパスワード"), GBConfigPopBeforeSMTP, 16, 226);
    EditPop3Password = MakePasswordEdit(QStringLiteral("EditPop3Password"), GBConfigPopBeforeSMTP, 16, 252);

    // Connected outside FEvents, so the test button keeps working while the change handlers are
    // detached.
    connect(ImgBtnSendTestMail, &TImageButton::clicked, this, &TTabSheetMailConfig::ImgBtnSendTestMailClick);
    SetMailConfigEvents(true);
}

void TTabSheetMailConfig::FitTexts()
{
    for (QLabel* label : findChildren<QLabel*>()) {
        // Image buttons are found among the QLabel children too; they are skipped so they keep the
        // size taken from their picture.
        if (!qobject_cast<TImageButton*>(label))
            label->adjustSize();
    }
    for (QCheckBox* check : findChildren<QCheckBox*>()) {
        check->adjustSize();
        // A little room after the text, so the group's edge does not touch it.
        if (check->property("onGroupEdge").toBool())
            check->resize(check->width() + 6, check->height());
    }
}

void TTabSheetMailConfig::changeEvent(QEvent* event)
{
    // FitTexts runs when the page's font changes after construction, and again on each show.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitTexts();
}

void TTabSheetMailConfig::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitTexts();
}

// The ten edits as one list, used to attach textChanged and to colour each edit by its enabled
// state; an edit missing here would neither store its text nor be coloured.
QList<QLineEdit*> TTabSheetMailConfig::Edits() const
{
    return {EditSmtpAddress,  EditSMTPPort,    EditFromAddress, EditSenderName,  EditSmtpAccount,
            EditSmtpPassword, EditPop3Address, EditPop3Port,    EditPop3Account, EditPop3Password};
}

void TTabSheetMailConfig::SetMailConfigEvents(bool Enable)
{
    // Every earlier connection is dropped first, so a second true never connects a handler twice
    // and a false after a false does nothing.
    for (const QMetaObject::Connection& c : FEvents)
        disconnect(c);
    FEvents.clear();
    if (!Enable)
        return;
    // Tick boxes use clicked, which only user clicks emit, while the edits and the combo use
    // signals that programmatic changes also emit; that is why filling must detach the handlers.
    for (QCheckBox* check : {ChkBSendMail, ChkBSmtpAuth, ChkBUsePop3, ChkBSendRetryMail})
        FEvents << connect(check, &QCheckBox::clicked, this, &TTabSheetMailConfig::MailConfigUpdateEvent);
    for (QLineEdit* edit : Edits())
        FEvents << connect(edit, &QLineEdit::textChanged, this, &TTabSheetMailConfig::MailConfigUpdateEvent);
    FEvents << connect(CBMailRetryCount, &QComboBox::currentIndexChanged, this,
                       &TTabSheetMailConfig::MailConfigUpdateEvent);
    // The SSL boxes have their own handlers, which also reset the port; they are absent from the
    // list above, so one click runs one store.
    FEvents << connect(ChkBUseSmtpSsl, &QCheckBox::clicked, this, &TTabSheetMailConfig::ChkBUseSmtpSslClick);
    FEvents << connect(ChkBUsePop3Ssl, &QCheckBox::clicked, this, &TTabSheetMailConfig::ChkBUsePop3SslClick);
}

void TTabSheetMailConfig::LoadMailConfig()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // Without a recorder nothing is filled and the handlers stay as they are.
    if (!recorder)
        return;
    // Detached so that setText and setCurrentIndex below do not run MailConfigUpdateEvent and
    // store half-filled values.
    SetMailConfigEvents(false);
    bool send = false;
    {
        TThLockHolder lock(recorder->DataLock());
        const TThConfigInfo& config = *recorder->ThConfigInfo();
        // send is kept for the enabling below, after the lock has been released.
        send = config.UseSendMailFlg();
        SetCheckedIfChanged(ChkBSendMail, send);
        SetTextIfChanged(EditSmtpAddress, config.SmtpServer());
        SetTextIfChanged(EditSMTPPort, QString::number(config.SmtpPortNo()));
        SetCheckedIfChanged(ChkBUseSmtpSsl, config.SmtpUseSSLFlg());
        SetTextIfChanged(EditFromAddress, config.SmtpSenderMailAddress());
        SetTextIfChanged(EditSenderName, config.SmtpSenderName());
        SetCheckedIfChanged(ChkBSmtpAuth, config.UseSMTPAuthFlg());
        SetTextIfChanged(EditSmtpAccount, config.SmtpAccount());
        SetTextIfChanged(EditSmtpPassword, config.SmtpPassword());
        SetCheckedIfChanged(ChkBUsePop3, config.UsePopBeforeSmtpFlg());
        SetTextIfChanged(EditPop3Address, config.Pop3Server());
        SetTextIfChanged(EditPop3Port, QString::number(config.Pop3PortNo()));
        SetCheckedIfChanged(ChkBUsePop3Ssl, config.Pop3UseSslFlg());
        SetTextIfChanged(EditPop3Account, config.Pop3Account());
        SetTextIfChanged(EditPop3Password, config.Pop3Password());
        SetCheckedIfChanged(ChkBSendRetryMail, config.SendRetryMailFlg());
        // A stored count of 3 gives index 2; a count of 0 or above the five items gives -1, which
        // leaves the combo with no selection.
        const int index = config.SendRetryLimitCount() - 1;
        const int shown = index >= 0 && index < CBMailRetryCount->count() ? index : -1;
        if (CBMailRetryCount->currentIndex() != shown)
            CBMailRetryCount->setCurrentIndex(shown);
    }

    // Enabling follows the tick boxes just filled, so it matches the settings: with sending off,
    // the auth and POP fields are disabled even if those boxes stay ticked.
    const bool auth = send && ChkBSmtpAuth->isChecked();
    const bool pop = send && ChkBUsePop3->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditSmtpAddress, EditSMTPPort, ChkBUseSmtpSsl, EditFromAddress,
                                         EditSenderName, ChkBSmtpAuth, ChkBUsePop3, ChkBSendRetryMail})
        w->setEnabled(send);
    for (QWidget* w : std::initializer_list<QWidget*>{EditSmtpAccount, EditSmtpPassword})
        w->setEnabled(auth);
    for (QWidget* w : std::initializer_list<QWidget*>{EditPop3Address, EditPop3Port, ChkBUsePop3Ssl,
                                                      EditPop3Account, EditPop3Password})
        w->setEnabled(pop);
    CBMailRetryCount->setEnabled(send && ChkBSendRetryMail->isChecked());
    ImgBtnSendTestMail->setEnabled(send);
    ImgBtnSendTestMail->ShowRestingPicture();

    // Each edit's Base colour comes from GetEditColor with the enabled state just set, so the
    // colour always follows the state.
    for (QLineEdit* edit : Edits()) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, GetEditColor(edit->isEnabled()));
        edit->setPalette(pal);
    }
    // Every store, refusal and SSL click ends with this call, which attaches the handlers again
    // after those paths detached them.
    SetMailConfigEvents(true);
}

// The data file keeps these texts in code page 932, which would store a character it cannot
// hold as "?". The page stores at every change, so the change that brings such a character is
// refused there: the edit goes back to its stored text, which holds everything typed before.
// Returns true when it refused.
bool TTabSheetMailConfig::RefuseUnstorableText()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // One entry per checked edit; the port edits are absent, since only the number parsed from
    // them is stored.
    struct Text
    {
        QLineEdit* edit;
        QString stored;
        const char* caption; // as the edit's label names it
        // Addresses, accounts and passwords are sent to the servers as typed, so they must come
        // back unchanged; the sender name only needs to keep its look.
        bool exact;
    };
    std::optional<Text> refused;
    {
        TThLockHolder lock(recorder->DataLock());
        const TThConfigInfo& config = *recorder->ThConfigInfo();
        const Text texts[] = {
            {EditSmtpAddress, config.SmtpServer(), "SMTPサーバーのアドレス", true},
            {EditFromAddress, config.SmtpSenderMailAddress(), "送信に使用するメールアドレス", true},
            {EditSenderName, config.SmtpSenderName(), "送信者名", false},
            {EditSmtpAccount, config.SmtpAccount(), "SMTPのアカウント", true},
            {EditSmtpPassword, config.SmtpPassword(), "SMTPのパスワード", true},
            {EditPop3Address, config.Pop3Server(), "POP3サーバーのアドレス", true},
            {EditPop3Account, config.Pop3Account(), "POP3のアカウント", true},
            {EditPop3Password, config.Pop3Password(), "POP3のパスワード", true},
        };
        // Only the first edit that changed and cannot be kept is refused; an edit equal to its
        // stored text passes even if it would fail the test.
        for (const Text& t : texts) {
            const bool held =
                t.exact ? CodePage932::RoundTrips(t.edit->text()) : CodePage932::CanEncode(t.edit->text());
            if (t.edit->text() != t.stored && !held) {
                refused = t;
                break;
            }
        }
    }
    if (!refused)
        return false;
    // Worked out from the current caret and both text lengths before LoadMailConfig, since setText
    // there moves the caret to the end.
    const int caret = CaretBeforeRefusedChange(refused->edit->cursorPosition(), refused->edit->text().size(),
                                               refused->stored.size());
    // LoadMailConfig takes the data lock itself, so the refusal is handled after the lock scope
    // above has closed.
    LoadMailConfig();
    refused->edit->setCursorPosition(caret);
    // The message names the field by the caption from the table above.
    ShowMessage(QString::fromUtf8(refused->caption) + QStringLiteral("に使用できない文字が含まれています"),
                this);
    return true;
}

void TTabSheetMailConfig::MailConfigUpdateEvent()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // The SSL handlers detach before calling here, so even this early return must attach the
    // handlers again.
    if (!recorder) {
        SetMailConfigEvents(true);
        return;
    }
    // A refusal has already reloaded the page and attached the handlers again, so nothing is
    // stored.
    if (RefuseUnstorableText())
        return;
    {
        TThLockHolder lock(recorder->DataLock());
        TThConfigInfo& config = *recorder->ThConfigInfo();
        // Every control is written, not only the one that changed, so a single change stores the
        // whole page.
        config.SetUseSendMailFlg(ChkBSendMail->isChecked());
        config.SetSmtpServer(EditSmtpAddress->text());
        // An unparsable port, such as an empty edit, is stored as 25, and the reload then shows
        // "25" in the edit.
        config.SetSmtpPortNo(PortOrDefault(EditSMTPPort->text(), kSmtpDefaultPort));
        config.SetSmtpUseSSLFlg(ChkBUseSmtpSsl->isChecked());
        config.SetSmtpSenderMailAddress(EditFromAddress->text());
        config.SetSmtpSenderName(EditSenderName->text());
        config.SetUseSMTPAuthFlg(ChkBSmtpAuth->isChecked());
        config.SetSmtpAccount(EditSmtpAccount->text());
        config.SetSmtpPassword(EditSmtpPassword->text());
        config.SetUsePopBeforeSmtpFlg(ChkBUsePop3->isChecked());
        config.SetPop3Server(EditPop3Address->text());
        config.SetPop3PortNo(PortOrDefault(EditPop3Port->text(), kPop3DefaultPort));
        config.SetPop3UseSslFlg(ChkBUsePop3Ssl->isChecked());
        config.SetPop3Account(EditPop3Account->text());
        config.SetPop3Password(EditPop3Password->text());
        config.SetSendRetryMailFlg(ChkBSendRetryMail->isChecked());
        // Index 2 stores 3 retries; with no selection, index -1 stores 0.
        config.SetSendRetryLimitCount(CBMailRetryCount->currentIndex() + 1);
    }
    // Reloading brings enabling in line with the new tick states and attaches the handlers again.
    LoadMailConfig();
}

void TTabSheetMailConfig::ChkBUseSmtpSslClick()
{
    // Detached first so the setText below does not store on its own; the single store follows.
    // Ticking writes 465 and unticking writes 25, replacing any port typed before.
    SetMailConfigEvents(false);
    EditSMTPPort->setText(QString::number(ChkBUseSmtpSsl->isChecked() ? kSmtpSslPort : kSmtpDefaultPort));
    MailConfigUpdateEvent();
}

void TTabSheetMailConfig::ChkBUsePop3SslClick()
{
    // Same as the SMTP box: ticking writes 995 and unticking writes 110, then one store.
    SetMailConfigEvents(false);
    EditPop3Port->setText(QString::number(ChkBUsePop3Ssl->isChecked() ? kPop3SslPort : kPop3DefaultPort));
    MailConfigUpdateEvent();
}

void TTabSheetMailConfig::ImgBtnSendTestMailClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    // The edits hold the stored values, since every change is stored at once or reverted.
    const QString address = EditFromAddress->text();
    const QString name = EditSenderName->text();
    // The prompt is given the label text to name the field; a false answer ends here without
    // sending.
    if (!ConfirmTestMailAddress(lblFromAddress->text(), address, this))
        return;

    // A sample user whose only mail address is the sender's own, so the test mail goes back to the
    // sender.
    TThUserInfo sample;
    sample.SetUserID(QStringLiteral("SAMPLE_ID"));
    sample.SetUserName(name);
    sample.SetGroupID(0);
    sample.SetCardID(QStringLiteral("01234567890123456789"));
    sample.SetMail_1(address);
    bool sent = false;
    try {
        // The mail lock for the whole connection, and never the data lock around the
        // network: the send takes that itself for its short reads of the settings.
        TThLockHolder mail(recorder->MailLock());
        // Sent as a work-start stamp at the current time; the result reports only whether sending
        // succeeded.
        sent = TThMailClientsImpl::Of(*recorder).SendStampMail(sample, DateTime::Now(), smWorkStart, true);
    } catch (const std::exception&) {
        // Only std::exception is caught; after the error message no result dialog follows.
        ShowErrorMessage(ExceptionText(), this);
        return;
    }
    // The lock scope has ended, so the result dialog is shown with the mail lock free.
    ShowTestMailResult(sent, address, this);
}
