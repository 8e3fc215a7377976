/*
 * A modal dialog that adds or edits one stamp record: which user it belongs to, a start date and
 * time, an optional finish date and time, a note, and whether to send mail. ShowModal keeps
 * pointers to the caller's user object, record and time recorder, then picks the mode from whether
 * the user has an ID. ApplyInputMode fills the user list and the pickers. Choosing a user in the
 * list shows that user's ID, group and addresses, and the finish checkbox enables or disables the
 * finish pickers. On OK the handler copies the chosen user into the caller's user object, writes
 * the times and note into the record, and presses the hidden OK button unless a check fails. The
 * mail choice comes back through sendMailFlg.
 */
#include "admin/FormEditWorkTimeData.h"

#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/TallyportError.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfo.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PictureLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>

TFormEditWorkTimeData* FormEditWorkTimeData = nullptr;

namespace {

// Every label is 24 pixels high and vertically centred, whatever horizontal alignment is given.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width,
                  Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, width, 24);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Date pickers show year/month/day and open a calendar.
QDateEdit* MakeDatePicker(QWidget* parent, const char* name, int x, int y)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker->setCalendarPopup(true);
    picker->setFont(DialogFont(17)); // the drop-down button leaves less room than the system's
    picker->setGeometry(x, y, 145, 30);
    SelectSectionOnClick(picker);
    return picker;
}

// Time pickers show only hours and minutes.
QTimeEdit* MakeTimePicker(QWidget* parent, const char* name, int x, int y)
{
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    picker->setGeometry(x, y, 79, 30);
    SelectSectionOnClick(picker);
    return picker;
}

// The pickers' date plus the time of day. When they still show exactly the record's own time,
// that value is kept as it was stored, so an edit of the note alone leaves the times untouched.
TDateTime CombineDateTime(const QDate& date, const QTime& time, TDateTime original)
{
    // Only a positive stored value can be kept. Add mode passes 0, so its times are always built
    // from the pickers.
    if (original > 0) {
        const QDateTime stored = DateTime::ToQDateTime(original);
        if (stored.date() == date && stored.time() == time)
            return original;
    }
    // Otherwise a new value is built from the date's and the time's fields.
    return DateTime::EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                    time.second(), time.msec());
}

void SetPickers(QDateEdit* date, QTimeEdit* time, const QDateTime& value)
{
    date->setDate(value.date());
    time->setTime(value.time());
}

} // namespace

TFormEditWorkTimeData::TFormEditWorkTimeData(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormEditWorkTimeData"));
    ApplyDialogStyle(QStringLiteral("打刻記録"), QSize(408, 372));

    const Qt::Alignment right = Qt::AlignRight;
    lblUserIDTitle = MakeLabel(this, "lblUserIDTitle", QStringLiteral("ユーザーID"), 11, 22, 105, right);
    lblUserID = MakeLabel(this, "lblUserID", QString(), 127, 22, 218);
    lblUserNameTitle = MakeLabel(this, "lblUserNameTitle", QStringLiteral("氏名"), 11, 55, 105, right);
    CBUserName = new QComboBox(this);
    CBUserName->setObjectName(QStringLiteral("CBUserName"));
    CBUserName->setEditable(false);
    CBUserName->setGeometry(127, 52, 228, 30);
    lblGroupTitle = MakeLabel(this, "lblGroupTitle", QStringLiteral("グループ"), 11, 88, 105, right);
    lblGroup = MakeLabel(this, "lblGroup", QString(), 127, 88, 218);
    lblWorkStartDateTimeTitle =
        MakeLabel(this, "lblWorkStartDateTimeTitle", QStringLiteral("入室日時"), 11, 122, 105, right);
    DTPWorkStartDate = MakeDatePicker(this, "DTPWorkStartDate", 127, 118);
    DTPWorkStartTime = MakeTimePicker(this, "DTPWorkStartTime", 275, 118);
    ChkBUseWorkFinishDateTime = new QCheckBox(QStringLiteral("退室日時"), this);
    ChkBUseWorkFinishDateTime->setObjectName(QStringLiteral("ChkBUseWorkFinishDateTime"));
    ChkBUseWorkFinishDateTime->setGeometry(18, 153, 107, 26);
    DTPWorkFinishDate = MakeDatePicker(this, "DTPWorkFinishDate", 127, 151);
    DTPWorkFinishTime = MakeTimePicker(this, "DTPWorkFinishTime", 275, 151);
    lblMail_1_Title = MakeLabel(this, "lblMail_1_Title", QStringLiteral("メール１"), 11, 189, 105, right);
    lblMail_1 = MakeLabel(this, "lblMail_1", QString(), 127, 189, 270);
    lblMail_2_Title = MakeLabel(this, "lblMail_2_Title", QStringLiteral("メール２"), 11, 222, 105, right);
    lblMail_2 = MakeLabel(this, "lblMail_2", QString(), 127, 222, 270);
    lblEtc = MakeLabel(this, "lblEtc", QStringLiteral("備考"), 13, 256, 60);
    EditEtc = new QLineEdit(this);
    EditEtc->setObjectName(QStringLiteral("EditEtc"));
    EditEtc->setGeometry(81, 252, 314, 30);
    SetTypingLimit(EditEtc, 30);
    ChkBSendMail = new QCheckBox(QStringLiteral("追加・編集時にメール送信を行う"), this);
    ChkBSendMail->setObjectName(QStringLiteral("ChkBSendMail"));
    ChkBSendMail->setGeometry(37, 288, 356, 26);

    ImgBtnOK = new TImageButton(this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(80, 329, 111, 25);
    ImgBtnOK->SetBaseNameRule([this] {
        return FInputMode == imAdd ? QStringLiteral("btn_config_add") : QStringLiteral("btn_config_edit");
    });
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(217, 329, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->LoadStatePicture(TImageButton::Off);
    }
    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("登録"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);

    setTabOrder(CBUserName, DTPWorkStartDate);
    setTabOrder(DTPWorkStartDate, DTPWorkStartTime);
    setTabOrder(DTPWorkStartTime, DTPWorkFinishDate);
    setTabOrder(DTPWorkFinishDate, DTPWorkFinishTime);
    setTabOrder(DTPWorkFinishTime, EditEtc);
    setTabOrder(EditEtc, ChkBUseWorkFinishDateTime);
    setTabOrder(ChkBUseWorkFinishDateTime, ChkBSendMail);

    // Every index change, whether from the user or from setCurrentIndex, refreshes the user
    // details shown. InitUserList blocks this while it refills the list.
    connect(CBUserName, &QComboBox::currentIndexChanged, this, &TFormEditWorkTimeData::CBUserNameChange);
    connect(ChkBUseWorkFinishDateTime, &QCheckBox::toggled, this,
            &TFormEditWorkTimeData::ChkBUseDateTimeClick);
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormEditWorkTimeData::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormEditWorkTimeData::ImgBtnCancelClick);

    FormEditWorkTimeData = this;
}

int TFormEditWorkTimeData::ShowModal(TThUserInfo& userInfo, TThWorkTimeInfo& thWorkTimeInfo,
                                     TThTimeRecorder& thTimeRecorder, bool& sendMailFlg)
{
    FThUserInfo = &userInfo;
    FThWorkTimeInfo = &thWorkTimeInfo;
    FThTimeRecorder = &thTimeRecorder;
    // An empty user ID means a new record: add mode with the user list enabled. Otherwise the list
    // is fixed on the record's user.
    FInputMode = userInfo.UserID().isEmpty() ? imAdd : imEdit;
    ApplyInputMode();
    const int result = ExecModal();
    // This is read whatever the result, so the caller sees the checkbox state even after Cancel.
    sendMailFlg = ChkBSendMail->isChecked();
    return result;
}

void TFormEditWorkTimeData::InitUserList()
{
    // Signals are blocked so that clearing and refilling the list does not call CBUserNameChange
    // at each step. ApplyInputMode shows the details afterwards.
    const QSignalBlocker detached(CBUserName);
    CBUserName->clear();
    int chosen = 0;
    TThLockHolder lock(FThTimeRecorder->DataLock());
    const TThUserInfoManager& users = *FThTimeRecorder->ThUserInfoManager();
    bool found = false;
    // List line i is manager item i, and ShowSelectedUserInfo and ImgBtnOKClick rely on that. The
    // first user whose ID matches is chosen; without a match the first user is chosen.
    for (int i = 0; i < users.Count(); ++i) {
        CBUserName->addItem(users.GetItem(i)->UserName());
        if (!found && users.GetItem(i)->UserID() == FThUserInfo->UserID()) {
            chosen = i;
            found = true;
        }
    }
    // With no users the index is -1, so the details stay blank and OK refuses.
    CBUserName->setCurrentIndex(users.Count() > 0 ? chosen : -1);
}

void TFormEditWorkTimeData::ShowSelectedUserInfo()
{
    const int i = CBUserName->currentIndex();
    TThLockHolder lock(FThTimeRecorder->DataLock());
    const TThUserInfoManager& users = *FThTimeRecorder->ThUserInfoManager();
    // With no line chosen the labels are left as they are.
    if (i < 0 || i >= users.Count())
        return;
    const TThUserInfo& user = *users.GetItem(i);
    lblUserID->setText(user.UserID());
    // The group name is looked up by the user's group ID under the same lock.
    lblGroup->setText(FThTimeRecorder->ThGroupInfoManager()->GetGroupName(user.GroupID()));
    lblMail_1->setText(user.Mail_1());
    lblMail_2->setText(user.Mail_2());
}

void TFormEditWorkTimeData::ApplyInputMode()
{
    // The OK button's resting picture first: without it the dialog does not open.
    const QString okPicture = TImageButton::ImageFolder() + ImgBtnOK->BaseName() + QStringLiteral("_off.png");
    if (!QFile::exists(okPicture))
        throw ETallyportError(QStringLiteral("%1 が見つかりません").arg(okPicture));

    // The labels are cleared first, so with no users they stay blank.
    lblUserID->clear();
    lblGroup->clear();
    lblMail_1->clear();
    lblMail_2->clear();
    InitUserList();
    ShowSelectedUserInfo();

    // Both picker pairs start at the current time. Edit mode then replaces each pair with the
    // record's stored time when that time is non-zero.
    const QDateTime now = DateTime::CurrentDateTime();
    SetPickers(DTPWorkStartDate, DTPWorkStartTime, now);
    SetPickers(DTPWorkFinishDate, DTPWorkFinishTime, now);
    ChkBUseWorkFinishDateTime->setChecked(false);
    ChkBSendMail->setChecked(false);

    QString modeWord;
    if (FInputMode == imAdd) {
        modeWord = QStringLiteral("追加");
        CBUserName->setEnabled(true);
        EditEtc->clear();
    } else {
        modeWord = QStringLiteral("編集");
        CBUserName->setEnabled(false);
        if (FThWorkTimeInfo->WorkStartDateTime() != 0)
            SetPickers(DTPWorkStartDate, DTPWorkStartTime,
                       DateTime::ToQDateTime(FThWorkTimeInfo->WorkStartDateTime()));
        if (FThWorkTimeInfo->WorkFinishDateTime() != 0)
            SetPickers(DTPWorkFinishDate, DTPWorkFinishTime,
                       DateTime::ToQDateTime(FThWorkTimeInfo->WorkFinishDateTime()));
        // The finish pickers are enabled only when the record already has a finish time.
        ChkBUseWorkFinishDateTime->setChecked(FThWorkTimeInfo->WorkFinishDateTime() != 0);
        SetStoredText(EditEtc, FThWorkTimeInfo->Etc()); // older data files hold longer notes
    }
    // Loaded only after the check above has found the file.
    LoadPictureIfExists(ImgBtnOK, okPicture);
    // Called directly because setChecked with an unchanged state emits no toggled signal. Without
    // this call the finish pickers could keep an enabling that no longer matches the checkbox.
    ChkBUseDateTimeClick();
    setWindowTitle(QStringLiteral("打刻記録 - ") + modeWord + QStringLiteral(" - "));
}

void TFormEditWorkTimeData::ChkBUseDateTimeClick()
{
    const bool enabled = ChkBUseWorkFinishDateTime->isChecked();
    DTPWorkFinishDate->setEnabled(enabled);
    DTPWorkFinishTime->setEnabled(enabled);
}

void TFormEditWorkTimeData::CBUserNameChange()
{
    ShowSelectedUserInfo();
}

void TFormEditWorkTimeData::FormShow()
{
    if (CBUserName->isEnabled())
        CBUserName->setFocus();
    else
        DTPWorkStartDate->setFocus();
}

void TFormEditWorkTimeData::ImgBtnOKClick()
{
    const int i = CBUserName->currentIndex();
    QString refusal; // shown once the data lock is given back: a box runs the event loop
    {
        TThLockHolder lock(FThTimeRecorder->DataLock());
        const TThUserInfoManager& users = *FThTimeRecorder->ThUserInfoManager();
        // The checks run in order: a user is chosen, mail is allowed if it was asked for, and the
        // note encodes. Only when all of them pass is the chosen user copied into the caller's
        // object.
        if (i < 0 || i >= users.Count())
            refusal = QStringLiteral("氏名が未選択です");
        else if (ChkBSendMail->isChecked() && !FThTimeRecorder->ThConfigInfo()->UseSendMailFlg())
            refusal = QStringLiteral("「メール送信設定画面」で「打刻時にメール配信を行う」にチェックが入っ"
                                     "ていないため送信できません");
        else if (!CodePage932::CanEncode(EditEtc->text())) // the data file would keep "?" in its place
            refusal = QStringLiteral("備考に使用できない文字が含まれています");
        else
            *FThUserInfo = *users.GetItem(i);
    }
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, this);
        return;
    }
    // The record takes the ID of the user copied just above.
    FThWorkTimeInfo->SetUserID(FThUserInfo->UserID());
    // In edit mode the stored times are passed, so pickers left unchanged keep those times
    // exactly.
    const TDateTime start = CombineDateTime(DTPWorkStartDate->date(), DTPWorkStartTime->time(),
                                            FInputMode == imEdit ? FThWorkTimeInfo->WorkStartDateTime() : 0);
    const TDateTime finish =
        CombineDateTime(DTPWorkFinishDate->date(), DTPWorkFinishTime->time(),
                        FInputMode == imEdit ? FThWorkTimeInfo->WorkFinishDateTime() : 0);
    FThWorkTimeInfo->SetWorkStartDateTime(start);
    FThWorkTimeInfo->SetWorkFinishDateTime(finish);
    FThWorkTimeInfo->SetEtc(EditEtc->text());
    // Edited records are marked as modified with the current time; added records are not.
    if (FInputMode == imEdit) {
        FThWorkTimeInfo->SetModifyFlg(true);
        FThWorkTimeInfo->SetModifyDateTime(DateTime::Now());
    }
    if (ChkBUseWorkFinishDateTime->isChecked()) {
        // The finish must be strictly later than the start. For example, a start of 09:00 and a
        // finish of 09:00 shows the message and the dialog stays open.
        if (!(finish > start)) {
            ShowMessage(QStringLiteral("入室日時は、退室日時よりも前にしてください"), this);
            return;
        }
    } else {
        // Without a finish time the record holds 0, whatever the finish pickers show.
        FThWorkTimeInfo->SetWorkFinishDateTime(0);
    }
    BtnOK->click();
}

void TFormEditWorkTimeData::ImgBtnCancelClick()
{
    // Closes the dialog with the Cancel result through the hidden button.
    BtnCancel->click();
}
