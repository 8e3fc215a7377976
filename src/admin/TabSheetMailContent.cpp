/*
 * Builds the mail template page: a subject line, a multi-line body, a read-only preview of both,
 * and buttons that insert keywords into whichever of the two has focus. As on the mail-server
 * page, each text change runs MailContentUpdateEvent. It refuses text that code page 932 cannot
 * hold, stores subject and body into the recorder's settings under the data lock, and reloads with
 * LoadMailContent, which also refreshes the preview. The change handlers are detached while the
 * page writes into its own edits. The body keeps CR LF line ends in the settings and LF in the
 * edits, converted at each crossing.
 */
#include "admin/TabSheetMailContent.h"

#include "admin/FormConfig.h"
#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The settings join lines with CR LF; the edit control knows only LF.
QString ToEditText(QString text)
{
    // For example "A\r\nB" becomes "A\nB"; a lone CR is left in place.
    return text.replace(kCrLf, QStringLiteral("\n"));
}

QString FromEditText(QString text)
{
    // Inverse of ToEditText for text the edit produced: "A\nB" becomes "A\r\nB".
    return text.replace(QLatin1Char('\n'), kCrLf);
}

void SetPlainTextIfChanged(QPlainTextEdit* memo, const QString& text)
{
    // Like the subject check in LoadMailContent: setPlainText would reset the caret even for
    // identical text.
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

void MakeReadOnlyGrey(QWidget* w)
{
    QPalette pal = w->palette();
    // Read-only previews take the button colour as their background, so they look unlike the
    // editable fields.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    w->setPalette(pal);
}

TImageButton* MakeButton(const QString& name, const QString& baseName, int tag, QWidget* parent)
{
    auto* button = new TImageButton(baseName, parent);
    button->setObjectName(name);
    // The tag selects the keyword this button inserts; ImgBtnInsertReplaceStrClick reads it back.
    button->SetTag(tag);
    // The edit the user typed in keeps the focus, so the keyword goes where the caret is.
    button->setFocusPolicy(Qt::NoFocus);
    button->LoadStatePicture(TImageButton::Off);
    button->adjustSize();
    return button;
}

} // namespace

TTabSheetMailContent::TTabSheetMailContent(TFormConfig& owner, QWidget* parent)
    : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetMailContent"));

    (new QLabel(QStringLiteral("件名"), this))->move(16, 10);
    EditMailSubject = new QLineEdit(this);
    EditMailSubject->setObjectName(QStringLiteral("EditMailSubject"));
    EditMailSubject->setGeometry(16, 36, 600, 30);
    (new QLabel(QStringLiteral("本文"), this))->move(16, 76);
    MemoMailContent = new QPlainTextEdit(this);
    MemoMailContent->setObjectName(QStringLiteral("MemoMailContent"));
    MemoMailContent->setGeometry(16, 102, 600, 196);
    // No wrapping, so the lines shown are exactly the stored lines.
    MemoMailContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMailContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMailContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GBMailPreview = new QGroupBox(QStringLiteral("メール内容プレビュー"), this);
    GBMailPreview->setObjectName(QStringLiteral("GBMailPreview"));
    GBMailPreview->setGeometry(16, 312, 600, 244);
    EditMailSubjectPreview = new QLineEdit(GBMailPreview);
    EditMailSubjectPreview->setObjectName(QStringLiteral("EditMailSubjectPreview"));
    EditMailSubjectPreview->setGeometry(14, 36, 572, 30);
    EditMailSubjectPreview->setReadOnly(true);
    MakeReadOnlyGrey(EditMailSubjectPreview);
    MemoMailContentPreview = new QPlainTextEdit(GBMailPreview);
    MemoMailContentPreview->setObjectName(QStringLiteral("MemoMailContentPreview"));
    MemoMailContentPreview->setGeometry(14, 74, 572, 156);
    MemoMailContentPreview->setReadOnly(true);
    MemoMailContentPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMailContentPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMailContentPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MakeReadOnlyGrey(MemoMailContentPreview);

    GBInsertReplaceStr = new QGroupBox(QStringLiteral("差込設定"), this);
    GBInsertReplaceStr->setObjectName(QStringLiteral("GBInsertReplaceStr"));
    GBInsertReplaceStr->setGeometry(640, 4, 286, 460);
    // Tags 1 to 7 pick the keyword in ReplaceStrOfTag. The weekday button carries 7 and the time
    // button 6, so each inserts its own keyword even though weekday is laid out first.
    ImgBtnInsertReplaceStrUserID = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrUserID"),
                                              QStringLiteral("btn_config_user_id"), 1, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrUserName = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrUserName"),
                                                QStringLiteral("btn_config_name"), 2, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrGroup = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrGroup"),
                                             QStringLiteral("btn_config_group"), 3, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrInOutStr = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrInOutStr"),
                                                QStringLiteral("btn_config_inout"), 4, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrInOutDate = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrInOutDate"),
                                                 QStringLiteral("btn_config_date"), 5, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrInOutWeek = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrInOutWeek"),
                                                 QStringLiteral("btn_config_weekday"), 7, GBInsertReplaceStr);
    ImgBtnInsertReplaceStrInOutTime = MakeButton(QStringLiteral("ImgBtnInsertReplaceStrInOutTime"),
                                                 QStringLiteral("btn_config_time"), 6, GBInsertReplaceStr);
    // The layout stacks the buttons centred from the top; the stretch keeps them packed at the top
    // of the group.
    auto* keywords = new QVBoxLayout(GBInsertReplaceStr);
    keywords->setContentsMargins(16, 36, 16, 12);
    keywords->setSpacing(10);
    for (TImageButton* b :
         {ImgBtnInsertReplaceStrUserID, ImgBtnInsertReplaceStrUserName, ImgBtnInsertReplaceStrGroup,
          ImgBtnInsertReplaceStrInOutStr, ImgBtnInsertReplaceStrInOutDate, ImgBtnInsertReplaceStrInOutWeek,
          ImgBtnInsertReplaceStrInOutTime}) {
        keywords->addWidget(b, 0, Qt::AlignHCenter);
        connect(b, &TImageButton::clicked, this, &TTabSheetMailContent::ImgBtnInsertReplaceStrClick);
    }
    keywords->addStretch(1);

    // Tag 0 maps to no keyword; this button has its own handler.
    ImgBtnInitDefaultMailContent = MakeButton(QStringLiteral("ImgBtnInitDefaultMailContent"),
                                              QStringLiteral("btn_config_default"), 0, this);
    // Centred under the keyword group, which spans x 640 to 926: a 200 px wide button lands at x
    // 683.
    ImgBtnInitDefaultMailContent->move(640 + (286 - ImgBtnInitDefaultMailContent->width()) / 2, 480);
    connect(ImgBtnInitDefaultMailContent, &TImageButton::clicked, this,
            &TTabSheetMailContent::ImgBtnInitDefaultMailContentClick);

    SetMailContentEvents(true);
}

// The body in the form the settings keep, with CR LF line ends; used both for storing and for the
// preview.
QString TTabSheetMailContent::MemoText() const
{
    return FromEditText(MemoMailContent->toPlainText());
}

void TTabSheetMailContent::SetMailContentEvents(bool Enable)
{
    // Dropping every earlier connection first means repeated true calls never connect a handler
    // twice.
    for (const QMetaObject::Connection& c : FEvents)
        disconnect(c);
    FEvents.clear();
    if (!Enable)
        return;
    // Both signals also fire on setText and setPlainText, so the page detaches these handlers
    // before writing into the edits.
    FEvents << connect(EditMailSubject, &QLineEdit::textChanged, this,
                       &TTabSheetMailContent::MailContentUpdateEvent);
    FEvents << connect(MemoMailContent, &QPlainTextEdit::textChanged, this,
                       &TTabSheetMailContent::MailContentUpdateEvent);
}

void TTabSheetMailContent::LoadMailContent()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // Without a recorder the edits keep their text and the handlers stay attached.
    if (!recorder)
        return;
    SetMailContentEvents(false);
    {
        TThLockHolder lock(recorder->DataLock());
        const TThConfigInfo& config = *recorder->ThConfigInfo();
        // Unchanged texts are left alone, so the caret stays where the user types.
        if (EditMailSubject->text() != config.MailSubject())
            EditMailSubject->setText(config.MailSubject());
        // The stored CR LF text is turned to LF before the comparison, so equal texts compare
        // equal.
        SetPlainTextIfChanged(MemoMailContent, ToEditText(config.MailContent()));
    }
    // The preview is rebuilt while the handlers are still detached; it writes only into the
    // read-only preview edits.
    ShowMailPreview();
    SetMailContentEvents(true);
}

// The data file keeps subject and body in code page 932, which would store a character it
// cannot hold as "?". The page stores at every change, so the change that brings such a
// character is refused there: the template goes back to its stored text, which holds everything
// typed before, with the caret where the refused insertion began. Returns true when it refused.
bool TTabSheetMailContent::RefuseUnstorableText()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    QString storedSubject;
    QString storedContent;
    {
        // Both stored texts are copied under the lock, which is released before LoadMailContent
        // takes it again.
        TThLockHolder lock(recorder->DataLock());
        storedSubject = recorder->ThConfigInfo()->MailSubject();
        storedContent = recorder->ThConfigInfo()->MailContent();
    }
    const QString subject = EditMailSubject->text();
    // The subject is checked first; if it is refused, the body is not looked at in this call.
    if (subject != storedSubject && !CodePage932::CanEncode(subject)) {
        // Worked out before LoadMailContent, whose setText would move the caret to the end.
        const int caret =
            CaretBeforeRefusedChange(EditMailSubject->cursorPosition(), subject.size(), storedSubject.size());
        LoadMailContent();
        EditMailSubject->setCursorPosition(caret);
        ShowMessage(QStringLiteral("件名に使用できない文字が含まれています"), this);
        return true;
    }
    const QString body = MemoMailContent->toPlainText();
    // The stored body is compared in LF form, as the edit holds it, so only a real change counts.
    const QString storedBody = ToEditText(storedContent);
    if (body != storedBody && !CodePage932::CanEncode(body)) {
        // The memo's caret is taken from its text cursor and put back through a cursor copy after
        // reloading.
        const int caret = CaretBeforeRefusedChange(MemoMailContent->textCursor().position(), body.size(),
                                                   storedBody.size());
        LoadMailContent();
        QTextCursor cursor = MemoMailContent->textCursor();
        cursor.setPosition(caret);
        MemoMailContent->setTextCursor(cursor);
        ShowMessage(QStringLiteral("本文に使用できない文字が含まれています"), this);
        return true;
    }
    return false;
}

void TTabSheetMailContent::MailContentUpdateEvent()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    // After a refusal the page has already been reloaded, so nothing is stored.
    if (RefuseUnstorableText())
        return;
    {
        TThLockHolder lock(recorder->DataLock());
        TThConfigInfo& config = *recorder->ThConfigInfo();
        // Subject and body are stored together, so a change in either one rewrites both.
        config.SetMailSubject(EditMailSubject->text());
        config.SetMailContent(MemoText());
    }
    // Reloading refreshes the preview and attaches the handlers again.
    LoadMailContent();
}

void TTabSheetMailContent::ShowMailPreview()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    // The preview uses a fixed sample user in group 0 and the current time, stamped as work start.
    TThUserInfo sample;
    sample.SetUserID(QStringLiteral("SAMPLE_ID"));
    sample.SetUserName(QStringLiteral("サンプルユーザー"));
    sample.SetGroupID(0);
    const TDateTime now = DateTime::Now();
    QString subject;
    QString body;
    {
        TThLockHolder lock(recorder->DataLock()); // the group name comes from the group list
        // The keywords are the mail side's; a recorder without one (the station always gives
        // it one) shows the templates as they stand. Never ask for the mail side here: that
        // takes the mail lock, which the sending thread holds across a whole exchange, and the
        // data lock is held already.
        subject = EditMailSubject->text();
        body = MemoText();
        if (recorder->MailClients()) {
            subject = recorder->ReplaceMailKeyword(subject, sample, smWorkStart, now);
            body = recorder->ReplaceMailKeyword(body, sample, smWorkStart, now);
        }
    }
    if (EditMailSubjectPreview->text() != subject)
        EditMailSubjectPreview->setText(subject);
    // ReplaceMailKeyword got the CR LF body from MemoText, so the result is turned back to LF for
    // the edit.
    SetPlainTextIfChanged(MemoMailContentPreview, ToEditText(body));
}

void TTabSheetMailContent::ImgBtnInitDefaultMailContentClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    // A no answer leaves both templates unchanged.
    if (!AskYesNo(QStringLiteral("メールの件名、本文を初期値に戻しますか？"), this))
        return;
    QString subject;
    QString content;
    {
        TThLockHolder lock(recorder->DataLock());
        subject = recorder->ThConfigInfo()->DefaultMailSubject();
        content = recorder->ThConfigInfo()->DefaultMailContent();
    }
    // The change handlers store both into the settings.
    EditMailSubject->setText(subject);
    // The subject's change is stored first, with the old body still in the memo; the body's change
    // then stores both new texts, each store passing the refusal check.
    MemoMailContent->setPlainText(ToEditText(content));
}

QString TTabSheetMailContent::ReplaceStrOfTag(int tag)
{
    // Any other tag, including 0, gives an empty string, so inserting it adds nothing.
    switch (tag) {
    case 1:
        return QStringLiteral("#ID#");
    case 2:
        return QStringLiteral("#NAME#");
    case 3:
        return QStringLiteral("#GROUP#");
    case 4:
        return QStringLiteral("#IO#");
    case 5:
        return QStringLiteral("#DATE#");
    case 6:
        return QStringLiteral("#TIME#");
    case 7:
        return QStringLiteral("#WEEK#");
    default:
        return {};
    }
}

void TTabSheetMailContent::ImgBtnInsertReplaceStrClick()
{
    // sender() is null when this is called directly, and then nothing is inserted.
    if (auto* button = qobject_cast<TImageButton*>(sender()))
        InsertReplaceStr(button->Tag());
}

void TTabSheetMailContent::InsertReplaceStr(int tag)
{
    const QString keyword = ReplaceStrOfTag(tag);
    // Only an edit holding the focus receives the keyword; the insertion emits textChanged, so it
    // is stored like typing.
    if (EditMailSubject->hasFocus()) {
        EditMailSubject->insert(keyword); // replaces the selection, like typing
        EditMailSubject->setFocus();
    } else if (MemoMailContent->hasFocus()) {
        MemoMailContent->insertPlainText(keyword);
        MemoMailContent->setFocus();
    } else {
        // With neither edit focused, the user is asked to place the caret first.
        ShowMessage(QStringLiteral(
                        "メール内容設定「件名」又は「本文」の挿入したい位置に入力カーソルを合わせてください"),
                    this);
    }
}
