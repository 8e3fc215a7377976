/*
 * Builds and runs the administrator window's stamp-record page. The constructor lays out a
 * fixed-geometry panel of search conditions and buttons above a table view whose model is given
 * the frame. Every button, header click and double click goes through RunShowingErrors. The listed
 * rows are copies held in the frame's PreviewWorkTimeInfoManager: FilterWorkTimeInfo rebuilds them
 * between the model's BeginRebuild and EndRebuild and re-applies the last sort, and the add, edit
 * and delete handlers change the recorder's stored records and then call it again. The data lock
 * is held only around store access, never while a dialog is open or a notice is being sent.
 */
#include "admin/TabSheetWorkTime.h"

#include "admin/FormConfig.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/ListHeaderView.h"
#include "admin/WorkTimeInfoSearch.h"
#include "admin/WorkTimeListModel.h"
#include "output/CsvExport.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "records/DateTime.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StyledDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace {

// Every check box is 26 pixels high. The Latin-1 name becomes its object name, so the layout can
// be found by name.
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, width, 26);
    return box;
}

// Line edits are 30 pixels high, matching the date pickers beside them.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 30);
    return edit;
}

QDateEdit* MakeDatePicker(QWidget* parent, const char* name, int x, int y)
{
    // A 148-pixel date field with a calendar popup that shows dates as year/month/day.
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker->setCalendarPopup(true);
    // The drop-down button takes room the system's date picker does not: a slightly smaller
    // face keeps the whole date in view.
    picker->setFont(DialogFont(17));
    picker->setGeometry(x, y, 148, 30);
    SelectSectionOnClick(picker);
    return picker;
}

TImageButton* MakeButton(QWidget* parent, const char* name, const QString& base, int x, int y, int w, int h)
{
    // Buttons take no keyboard focus, so Tab moves only between the condition fields and the list.
    auto* button = new TImageButton(base, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    button->setFocusPolicy(Qt::NoFocus);
    // The failure is caught here so that building the page goes on without the picture rather than
    // stopping the constructor.
    try {
        button->LoadStatePicture(TImageButton::Off);
    } catch (const std::exception&) {
        // A damaged picture leaves the button blank; its next mouse event reports it.
        qCWarning(lcTallyport).noquote() << QStringLiteral("stamp-record page pictures: ") + ExceptionText();
    }
    return button;
}

TDateTime DayOf(const QDate& date)
{
    // Only year, month and day are passed, so the search bounds carry no time of day from the
    // picker.
    return DateTime::EncodeDateTime(date.year(), date.month(), date.day());
}

// The copy of the current user record with that ID; null when there is none.
std::unique_ptr<TThUserInfo> UserCopy(TThTimeRecorder& recorder, const QString& userID)
{
    // The lock lives only for the lookup, so the caller can hold the returned copy, for example
    // across a modal dialog, without holding the data lock.
    TThLockHolder lock(recorder.DataLock());
    return recorder.ThUserInfoManager()->GetUserInfoObjectFromUserID(userID);
}

} // namespace

TTabSheetWorkTime::TTabSheetWorkTime(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetWorkTime"));
    setFont(DialogFont(20));
    // A zero-margin vertical layout: the search panel keeps a fixed height of 176 at the top and
    // the list takes the rest of the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelSearchConditionWorkTime = new QWidget(this);
    PanelSearchConditionWorkTime->setObjectName(QStringLiteral("PanelSearchConditionWorkTime"));
    PanelSearchConditionWorkTime->setFixedHeight(176);
    layout->addWidget(PanelSearchConditionWorkTime);
    QWidget* panel = PanelSearchConditionWorkTime;

    GBSearchConditionWorkTime = new QGroupBox(panel);
    GBSearchConditionWorkTime->setObjectName(QStringLiteral("GBSearchConditionWorkTime"));
    GBSearchConditionWorkTime->setGeometry(6, 5, 920, 128);
    // The group holds two columns of conditions: user ID, name and group at x 11, and date, mail
    // and note at x 316. The search button sits at the right.
    QWidget* box = GBSearchConditionWorkTime;
    ChkBSearchConditionWorkTimeUserID =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeUserID", QStringLiteral("ユーザーID"), 11, 24, 125);
    EditSearchConditionWorkTimeUserID = MakeEdit(box, "EditSearchConditionWorkTimeUserID", 138, 22, 170);
    ChkBSearchConditionWorkTimeUserName =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeUserName", QStringLiteral("氏名"), 11, 57, 125);
    EditSearchConditionWorkTimeUserName = MakeEdit(box, "EditSearchConditionWorkTimeUserName", 138, 56, 170);
    ChkBSearchConditionWorkTimeGroupName =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeGroupName", QStringLiteral("グループ"), 11, 91, 125);
    EditSearchConditionWorkTimeGroupName =
        MakeEdit(box, "EditSearchConditionWorkTimeGroupName", 138, 89, 170);
    ChkBSearchConditionWorkTimeDate =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeDate", QStringLiteral("入退室日"), 316, 24, 105);
    DTPSearchConditionWorkTimeDateFrom = MakeDatePicker(box, "DTPSearchConditionWorkTimeDateFrom", 423, 22);
    lblSearchConditionWorkTimeDateTilde = new QLabel(QStringLiteral("～"), box);
    lblSearchConditionWorkTimeDateTilde->setGeometry(575, 22, 24, 30);
    lblSearchConditionWorkTimeDateTilde->setAlignment(Qt::AlignCenter);
    DTPSearchConditionWorkTimeDateTo = MakeDatePicker(box, "DTPSearchConditionWorkTimeDateTo", 602, 22);
    ChkBSearchConditionWorkTimeMail =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeMail", QStringLiteral("メール"), 316, 57, 105);
    EditSearchConditionWorkTimeMail = MakeEdit(box, "EditSearchConditionWorkTimeMail", 423, 56, 326);
    ChkBSearchConditionWorkTimeEtc =
        MakeCheckBox(box, "ChkBSearchConditionWorkTimeEtc", QStringLiteral("備考"), 316, 91, 105);
    EditSearchConditionWorkTimeEtc = MakeEdit(box, "EditSearchConditionWorkTimeEtc", 423, 90, 326);
    ImgBtnSearchWorkTime =
        MakeButton(box, "ImgBtnSearchWorkTime", QStringLiteral("btn_search"), 809, 18, 98, 98);

    // The five action buttons sit in a row below the group, still inside the fixed-height panel.
    ImgBtnAddWorkTime =
        MakeButton(panel, "ImgBtnAddWorkTime", QStringLiteral("btn_config_add"), 9, 140, 111, 25);
    ImgBtnEditWorkTime =
        MakeButton(panel, "ImgBtnEditWorkTime", QStringLiteral("btn_config_edit"), 130, 140, 111, 25);
    ImgBtnDeleteWorkTime =
        MakeButton(panel, "ImgBtnDeleteWorkTime", QStringLiteral("btn_config_delete"), 251, 140, 111, 25);
    ImgBtnWorkTimeSaveToCSV = MakeButton(panel, "ImgBtnWorkTimeSaveToCSV",
                                         QStringLiteral("btn_config_csv_output"), 373, 140, 116, 25);
    ImgBtnWorkTimePrint =
        MakeButton(panel, "ImgBtnWorkTimePrint", QStringLiteral("btn_config_list_print"), 500, 140, 129, 25);

    LVWorkTimeInfoList = new QTableView(this);
    LVWorkTimeInfoList->setObjectName(QStringLiteral("LVWorkTimeInfoList"));
    // The cells' padding takes room the system's list does not: a slightly smaller face shows a
    // whole date and time in the column's width of the page's layout.
    LVWorkTimeInfoList->setFont(DialogFont(18));
    LVWorkTimeInfoList->setHorizontalHeader(new TListHeaderView(LVWorkTimeInfoList));
    // The model is parented to the list, so it is destroyed with it. It is given the frame, whose
    // listed copies the rows show.
    WorkTimeListModel = new TWorkTimeListModel(owner, LVWorkTimeInfoList);
    LVWorkTimeInfoList->setModel(WorkTimeListModel);
    LVWorkTimeInfoList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows, not cells, are selected, and several at once. Delete takes them all, while edit
    // insists on exactly one.
    LVWorkTimeInfoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVWorkTimeInfoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of rows, not a sheet of cells: Tab and Shift+Tab go on to the next control, the
    // arrow keys move inside the list.
    LVWorkTimeInfoList->setTabKeyNavigation(false);
    // The view's own sorting stays off. A header click is routed to LVWorkTimeInfoListColumnClick,
    // which sorts the frame's copies instead.
    LVWorkTimeInfoList->setSortingEnabled(false);
    LVWorkTimeInfoList->setShowGrid(true);
    LVWorkTimeInfoList->setWordWrap(false);
    LVWorkTimeInfoList->setAutoScroll(false); // selecting a row from code does not scroll to it
    LVWorkTimeInfoList->verticalHeader()->hide();
    // Each row is the font's line height plus 6 pixels of padding.
    LVWorkTimeInfoList->verticalHeader()->setDefaultSectionSize(LVWorkTimeInfoList->fontMetrics().height() +
                                                                6);
    LVWorkTimeInfoList->horizontalHeader()->setStretchLastSection(false);
    // A minimum of 0 lets a stored width of 0 be applied as it stands, so such a column stays
    // hidden.
    LVWorkTimeInfoList->horizontalHeader()->setMinimumSectionSize(0);
    KeepSelectionVisible(LVWorkTimeInfoList);
    layout->addWidget(LVWorkTimeInfoList);

    // The date box is included here too. Toggling any condition box is handed to the frame, not
    // handled by the page.
    for (QCheckBox* check : {ChkBSearchConditionWorkTimeUserID, ChkBSearchConditionWorkTimeUserName,
                             ChkBSearchConditionWorkTimeGroupName, ChkBSearchConditionWorkTimeDate,
                             ChkBSearchConditionWorkTimeMail, ChkBSearchConditionWorkTimeEtc})
        connect(check, &QCheckBox::toggled, this, [this] { FOwner.ChkBSearchConditionClick(); });
    // Each button's click runs its handler through RunShowingErrors with the page's window, so an
    // exception from a handler does not leave the slot.
    auto wire = [this](TImageButton* button, void (TTabSheetWorkTime::*action)()) {
        connect(button, &TImageButton::clicked, this,
                [this, action] { RunShowingErrors(window(), [this, action] { (this->*action)(); }); });
    };
    wire(ImgBtnSearchWorkTime, &TTabSheetWorkTime::ImgBtnSearchWorkTimeClick);
    wire(ImgBtnAddWorkTime, &TTabSheetWorkTime::ImgBtnAddWorkTimeClick);
    wire(ImgBtnEditWorkTime, &TTabSheetWorkTime::ImgBtnEditWorkTimeClick);
    wire(ImgBtnDeleteWorkTime, &TTabSheetWorkTime::ImgBtnDeleteWorkTimeClick);
    wire(ImgBtnWorkTimeSaveToCSV, &TTabSheetWorkTime::ImgBtnWorkTimeSaveToCSVClick);
    wire(ImgBtnWorkTimePrint, &TTabSheetWorkTime::ImgBtnWorkTimePrintClick);
    connect(LVWorkTimeInfoList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        RunShowingErrors(window(), [this, column] { LVWorkTimeInfoListColumnClick(column); });
    });
    connect(LVWorkTimeInfoList, &QAbstractItemView::doubleClicked, this,
            [this] { RunShowingErrors(window(), [this] { LVWorkTimeInfoListDblClick(); }); });
}

void TTabSheetWorkTime::ResetSortState()
{
    // With no column, the next FilterWorkTimeInfo keeps the stored order. Because the flag is off,
    // the next header click turns it on.
    FSortOrderWorkTimeInfoList = false;
    FLastSortColumnWorkTimeInfo = -1;
}

// ---- opening, search ------------------------------------------------------------------------

void TTabSheetWorkTime::InitWorkTimeInfoTab()
{
    // The date box is left out of this loop because it is ticked separately below, so a fresh
    // opening lists only today's records.
    for (QCheckBox* check : {ChkBSearchConditionWorkTimeUserID, ChkBSearchConditionWorkTimeUserName,
                             ChkBSearchConditionWorkTimeGroupName, ChkBSearchConditionWorkTimeMail,
                             ChkBSearchConditionWorkTimeEtc})
        check->setChecked(false);
    for (QLineEdit* edit : {EditSearchConditionWorkTimeUserID, EditSearchConditionWorkTimeUserName,
                            EditSearchConditionWorkTimeGroupName, EditSearchConditionWorkTimeMail,
                            EditSearchConditionWorkTimeEtc})
        edit->clear();
    ChkBSearchConditionWorkTimeDate->setChecked(true);
    // Both bounds are today, so the opening search covers exactly one day.
    const QDate today = DateTime::CurrentDateTime().date();
    DTPSearchConditionWorkTimeDateFrom->setDate(today);
    DTPSearchConditionWorkTimeDateTo->setDate(today);
    // Brings the enabled state of the fields in line with the boxes just set.
    UpdateSearchConditionControls();

    {
        // The widths the frame stored at the last closing (a width of 0 stays 0).
        TThLockHolder lock(FOwner.ThTimeRecorder()->DataLock());
        // The widths are read under the data lock. The lock is given back at the end of the block,
        // before FilterWorkTimeInfo runs.
        const TThConfigInfo* config = FOwner.ThTimeRecorder()->ThConfigInfo();
        const int widths[] = {
            config->WidthTimeRecUserId(), config->WidthTimeRecName(), config->WidthTimeRecGroup(),
            config->WidthTimeRecEnter(),  config->WidthTimeRecExit(), config->WidthTimeRecMail1(),
            config->WidthTimeRecMail2(),  config->WidthTimeRecNote(),
        };
        // Eight columns, in the order of the width settings: user ID, name, group, entry, exit,
        // two mail columns and note.
        for (int i = 0; i < 8; ++i)
            LVWorkTimeInfoList->horizontalHeader()->resizeSection(i, widths[i]);
    }
    FilterWorkTimeInfo();
}

void TTabSheetWorkTime::UpdateSearchConditionControls()
{
    // Each field is enabled only while its box is ticked. Both date pickers follow the single date
    // box.
    SetEditEnabled(EditSearchConditionWorkTimeUserID, ChkBSearchConditionWorkTimeUserID->isChecked());
    SetEditEnabled(EditSearchConditionWorkTimeUserName, ChkBSearchConditionWorkTimeUserName->isChecked());
    SetEditEnabled(EditSearchConditionWorkTimeGroupName, ChkBSearchConditionWorkTimeGroupName->isChecked());
    DTPSearchConditionWorkTimeDateFrom->setEnabled(ChkBSearchConditionWorkTimeDate->isChecked());
    DTPSearchConditionWorkTimeDateTo->setEnabled(ChkBSearchConditionWorkTimeDate->isChecked());
    SetEditEnabled(EditSearchConditionWorkTimeMail, ChkBSearchConditionWorkTimeMail->isChecked());
    SetEditEnabled(EditSearchConditionWorkTimeEtc, ChkBSearchConditionWorkTimeEtc->isChecked());
}

TWorkTimeInfoSearchConditions TTabSheetWorkTime::SearchConditions() const
{
    // Every text and both dates are copied whether or not their box is ticked; only the Use flags
    // decide which conditions apply.
    TWorkTimeInfoSearchConditions c;
    c.UseUserID = ChkBSearchConditionWorkTimeUserID->isChecked();
    c.UserID = EditSearchConditionWorkTimeUserID->text();
    c.UseUserName = ChkBSearchConditionWorkTimeUserName->isChecked();
    c.UserName = EditSearchConditionWorkTimeUserName->text();
    c.UseGroupName = ChkBSearchConditionWorkTimeGroupName->isChecked();
    c.GroupName = EditSearchConditionWorkTimeGroupName->text();
    c.UseDate = ChkBSearchConditionWorkTimeDate->isChecked();
    c.DateFrom = DayOf(DTPSearchConditionWorkTimeDateFrom->date());
    c.DateTo = DayOf(DTPSearchConditionWorkTimeDateTo->date());
    c.UseMail = ChkBSearchConditionWorkTimeMail->isChecked();
    c.Mail = EditSearchConditionWorkTimeMail->text();
    c.UseEtc = ChkBSearchConditionWorkTimeEtc->isChecked();
    c.Etc = EditSearchConditionWorkTimeEtc->text();
    return c;
}

void TTabSheetWorkTime::FilterWorkTimeInfo()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    WorkTimeListModel->BeginRebuild();
    // Cleared before filling, so with no recorder the list ends empty and its count shows zero.
    listed.Clear();
    try {
        if (recorder) {
            FilterWorkTimeInfoList(*recorder, SearchConditions(), listed);
            // The same direction flag is re-applied rather than inverted, so a new search keeps
            // the order the user last chose. The column number is cast straight to a comparer, so
            // columns and comparers share their numbering.
            if (FLastSortColumnWorkTimeInfo >= 0)
                SortWorkTimeInfoList(listed, static_cast<TWorkTimeInfoComparer>(FLastSortColumnWorkTimeInfo),
                                     FSortOrderWorkTimeInfoList, *recorder);
        }
    } catch (...) {
        WorkTimeListModel->EndRebuild();
        FOwner.ShowWorkTimeInfoResultCount();
        throw;
    }
    WorkTimeListModel->EndRebuild();
    FOwner.ShowWorkTimeInfoResultCount();
}

void TTabSheetWorkTime::ImgBtnSearchWorkTimeClick()
{
    // The order of the dates counts even while the date condition is off.
    if (DTPSearchConditionWorkTimeDateFrom->date() > DTPSearchConditionWorkTimeDateTo->date()) {
        ShowMessage(QStringLiteral("入退室日の開始日は、終了日よりも前を指定してください"), window());
        return;
    }
    // A large register takes seconds to search.
    RunLongStep([this] { FilterWorkTimeInfo(); });
}

// ---- selection and sorting ------------------------------------------------------------------

std::vector<int> TTabSheetWorkTime::SelectedRows() const
{
    // Selection ranges can overlap or come in any order, so the rows are sorted and duplicates
    // removed. For example, the ranges 3–4, 1–1 and 4–4 give 1, 3, 4.
    std::vector<int> rows;
    const QItemSelection selection = LVWorkTimeInfoList->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TTabSheetWorkTime::ClearWorkTimeInfoSelection()
{
    LVWorkTimeInfoList->selectionModel()->clearSelection();
}

void TTabSheetWorkTime::SelectWorkTimeInfo(const TThWorkTimeInfo& workTimeInfo)
{
    QItemSelectionModel* selection = LVWorkTimeInfoList->selectionModel();
    selection->clearSelection();
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    for (int row = 0; row < listed.Count(); ++row) {
        // SameListedWorkTimeInfo decides the match. Only the first matching row is selected,
        // because of the break below.
        if (!SameListedWorkTimeInfo(*listed.GetItem(row), workTimeInfo))
            continue;
        const QModelIndex index = WorkTimeListModel->index(row, 0);
        // NoUpdate moves the current row, and with it the focus, without changing the selection.
        // The next line then selects the whole row alone.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    }
    LVWorkTimeInfoList->viewport()->update();
}

void TTabSheetWorkTime::LVWorkTimeInfoListColumnClick(int column)
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // Columns past CompareWorkTimeInfoByEtc have no comparer and are ignored, which also leaves
    // the sort state unchanged.
    if (!recorder || column < 0 || column > CompareWorkTimeInfoByEtc)
        return;
    TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    std::unique_ptr<TThWorkTimeInfo> remembered;
    const std::vector<int> rows = SelectedRows();
    // The first selected record is cloned before sorting, because its row number changes with the
    // new order. It is selected again afterwards by content.
    if (!rows.empty() && rows.front() < listed.Count())
        remembered = listed.GetItem(rows.front())->Clone();

    // One direction flag for every column: each click inverts it.
    FSortOrderWorkTimeInfoList = !FSortOrderWorkTimeInfoList;
    WorkTimeListModel->BeginRebuild();
    SortWorkTimeInfoList(listed, static_cast<TWorkTimeInfoComparer>(column), FSortOrderWorkTimeInfoList,
                         *recorder);
    // Stored after sorting, so that every later FilterWorkTimeInfo keeps this column's order.
    FLastSortColumnWorkTimeInfo = column;
    WorkTimeListModel->EndRebuild();
    if (remembered)
        SelectWorkTimeInfo(*remembered);
    LVWorkTimeInfoList->viewport()->update();
}

void TTabSheetWorkTime::LVWorkTimeInfoListDblClick()
{
    // A double click on empty space does nothing. With several rows selected, the edit handler
    // shows its own message.
    if (!SelectedRows().empty())
        ImgBtnEditWorkTimeClick();
}

// ---- add, edit, delete ----------------------------------------------------------------------

void TTabSheetWorkTime::SendRecordNotice(const TThUserInfo& userInfo, const TThWorkTimeInfo& workTimeInfo)
{
    TThTimeRecorder& recorder = *FOwner.ThTimeRecorder();
    // A finish time of 0 means the record has no exit yet. For example, a record with start 9:00
    // and finish 0 sends a start notice stamped 9:00, while one with a finish of 18:00 sends a
    // finish notice stamped 18:00.
    const bool hasExit = workTimeInfo.WorkFinishDateTime() != 0;
    const thStampMode mode = hasExit ? smWorkFinish : smWorkStart;
    const TDateTime time = hasExit ? workTimeInfo.WorkFinishDateTime() : workTimeInfo.WorkStartDateTime();
    bool sent = false;
    {
        // The wait cursor covers only the sending. It goes away before the result is recorded.
        TWaitCursor wait;
        try {
            // The mail lock for the whole connection, as the sending thread takes it, and never the
            // data lock around it: that one is taken inside the mail lock, so waiting for the mail
            // lock while holding it could deadlock.
            TThLockHolder mail(recorder.MailLock());
            // The true argument and the returned flag come from SendStampMail. A false return is
            // recorded just like a caught exception.
            sent = recorder.SendStampMail(userInfo, time, mode, true);
        } catch (const std::exception&) {
            // A notice that could not go out is recorded as failed, like any other.
            qCWarning(lcTallyport).noquote() << QStringLiteral("record notice not sent: ") + ExceptionText();
            sent = false;
        }
    }
    // Taken only after the mail lock's block has ended, so the two locks are never held together
    // here.
    TThLockHolder lock(recorder.DataLock());
    // The result is matched by user ID, stamp mode and the chosen time, the same values the notice
    // was sent with.
    recorder.ThWorkTimeInfoManager()->UpdateMailSendResult(userInfo.UserID(), mode, time, sent);
}

void TTabSheetWorkTime::ImgBtnAddWorkTimeClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    // Without the recorder or the edit dialog, the click does nothing.
    if (!recorder || !FormEditWorkTimeData)
        return;
    bool noUsers = false;
    {
        TThLockHolder lock(recorder->DataLock());
        // The count is read under the lock, and the lock is given back before the message or the
        // dialog below.
        noUsers = recorder->ThUserInfoManager()->Count() == 0;
    }
    // Every box opens after the data lock is given back: it runs the event loop, and the
    // sending thread must not wait on the lock for as long as the box stays open.
    if (noUsers) {
        ShowMessage(QStringLiteral("ユーザー情報が存在しないため、処理を続行できません"), window());
        return;
    }
    TThUserInfo userInfo;
    TThWorkTimeInfo workTimeInfo;
    bool sendMail = false;
    // The dialog fills both records and the notice choice. Any result other than mrOk leaves the
    // store untouched.
    if (FormEditWorkTimeData->ShowModal(userInfo, workTimeInfo, *recorder, sendMail) != mrOk)
        return;
    QString msg;
    bool registered = false;
    {
        TThLockHolder lock(recorder->DataLock());
        // On failure, msg receives the text shown to the user, and nothing is listed or sent.
        registered =
            recorder->ThWorkTimeInfoManager()->RegistWorkTimeObject(userInfo.UserID(), workTimeInfo, msg);
    }
    if (!registered) {
        ShowMessage(msg, window());
        return;
    }
    // The list is rebuilt before selecting, so the new record can be found among the listed
    // copies. The notice is sent after the list shows the record, and the final message comes only
    // after the notice attempt.
    FilterWorkTimeInfo();
    SelectWorkTimeInfo(workTimeInfo);
    if (sendMail)
        SendRecordNotice(userInfo, workTimeInfo);
    ShowMessage(QStringLiteral("追加しました"), window());
}

void TTabSheetWorkTime::ImgBtnEditWorkTimeClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder || !FormEditWorkTimeData)
        return;
    const std::vector<int> rows = SelectedRows();
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    // Exactly one row must be selected, and it must still be inside the listed copies.
    if (rows.size() != 1 || rows.front() >= listed.Count()) {
        ShowMessage(QStringLiteral("編集する打刻記録をリストから１つ選択してください"), window());
        return;
    }
    // Two copies of the listed record: before is used to find the stored original, and edited is
    // handed to the dialog.
    const std::unique_ptr<TThWorkTimeInfo> before = listed.GetItem(rows.front())->Clone();
    std::unique_ptr<TThWorkTimeInfo> edited = before->Clone();
    std::unique_ptr<TThUserInfo> userInfo = UserCopy(*recorder, before->UserID());
    if (!userInfo) {
        // The user went since the last search (the list hides records of missing users).
        ShowMessage(QStringLiteral("編集に失敗しました"), window());
        return;
    }
    bool sendMail = false;
    if (FormEditWorkTimeData->ShowModal(*userInfo, *edited, *recorder, sendMail) != mrOk)
        return;

    std::unique_ptr<TThWorkTimeInfo> stored;
    std::optional<QString> failure; // shown once the data lock is given back
    {
        TThLockHolder lock(recorder->DataLock());
        TThWorkTimeInfoManager& records = *recorder->ThWorkTimeInfoManager();
        int index = -1;
        // The stored record is found by user ID, start and finish as they were listed. If one of
        // these changed since the search, nothing matches and the edit fails.
        for (int i = 0; i < records.Count(); ++i) {
            const TThWorkTimeInfo& w = *records.GetItem(i);
            if (w.UserID() == before->UserID() && w.WorkStartDateTime() == before->WorkStartDateTime() &&
                w.WorkFinishDateTime() == before->WorkFinishDateTime()) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            failure = QStringLiteral("編集に失敗しました");
        } else {
            // The stored record as it stands now, with only what the dialog sets changed: a send
            // result or retry count the sending thread wrote since the search survives.
            std::unique_ptr<TThWorkTimeInfo> updated = records.GetItem(index)->Clone();
            updated->SetUserID(edited->UserID());
            updated->SetWorkStartDateTime(edited->WorkStartDateTime());
            updated->SetWorkFinishDateTime(edited->WorkFinishDateTime());
            updated->SetEtc(edited->Etc());
            updated->SetModifyFlg(edited->ModifyFlg());
            updated->SetModifyDateTime(edited->ModifyDateTime());
            // The old record is taken out before the updated one is registered. If registration
            // fails, it goes back at the same index, so the store ends as it was before the click.
            stored = records.Extract(index);
            QString msg;
            if (records.RegistWorkTimeObject(updated->UserID(), *updated, msg)) {
                // From here on, selection and notice use the record as it was stored, not the
                // dialog's copy.
                edited = std::move(updated);
            } else {
                records.Insert(index, std::move(stored)); // back where it was
                failure = msg;
            }
        }
    }
    if (failure) {
        ShowMessage(*failure, window());
        return;
    }
    FilterWorkTimeInfo();
    // The list is rebuilt before selecting, so the edited record can be found in its new position.
    SelectWorkTimeInfo(*edited);
    if (sendMail)
        SendRecordNotice(*userInfo, *edited);
    ShowMessage(QStringLiteral("編集しました"), window());
}

void TTabSheetWorkTime::ImgBtnDeleteWorkTimeClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessage(QStringLiteral("削除する打刻記録をリストから選択してください"), window());
        return;
    }
    if (!AskYesNo(QStringLiteral("選択中の打刻記録を削除してよろしいですか？"), window()))
        return;
    // The frame's listed copies are passed together with the selected rows. A count of 0 means
    // nothing was removed.
    const int removed = DeleteListedWorkTimeInfo(*recorder, FOwner.PreviewWorkTimeInfoManager(), rows);
    if (removed == 0) {
        ShowMessage(QStringLiteral("削除に失敗しました"), window());
        return;
    }
    FilterWorkTimeInfo();
    // The rebuilt list shifts row numbers, so the selection is cleared rather than kept.
    ClearWorkTimeInfoSelection();
    ShowMessage(QStringLiteral("削除しました"), window());
}

// ---- CSV and print --------------------------------------------------------------------------

void TTabSheetWorkTime::ImgBtnWorkTimeSaveToCSVClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    // Without the recorder or the output-type dialog, the click does nothing.
    if (!recorder || !FormSelectOutputType)
        return;
    if (listed.Count() == 0) {
        ShowMessage(QStringLiteral("出力対象がありません"), window());
        return;
    }
    // otCalculation is the starting choice handed to the dialog, which may change it. Cancelling
    // the dialog, or an empty file name, ends the click with nothing written.
    thOutputType outputType = otCalculation;
    if (FormSelectOutputType->ShowModal(outputType, otCSVFile) != mrOk)
        return;
    const QString fileName = FOwner.AskCsvSaveFileName(window(), QStringLiteral("打刻記録.csv"));
    if (fileName.isEmpty())
        return;
    // The lines go straight into the file in the chosen order; the listed copies stay as listed.
    // A long list takes a second or more.
    RunLongStep([&] { SaveWorkTimeInfoCsvFile(*recorder, outputType, listed, fileName); });
}

void TTabSheetWorkTime::ImgBtnWorkTimePrintClick()
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    const TThWorkTimeInfoManager& listed = FOwner.PreviewWorkTimeInfoManager();
    // All three of the recorder, the output-type dialog and the print dialog are needed; without
    // any of them the click does nothing.
    if (!recorder || !FormSelectOutputType || !FormPrintMenu)
        return;
    if (listed.Count() == 0) {
        ShowMessage(QStringLiteral("印刷対象がありません"), window());
        return;
    }
    thOutputType outputType = otCalculation;
    if (FormSelectOutputType->ShowModal(outputType, otPrinter) != mrOk)
        return;
    QStringList lines;
    // The lines of a long list take seconds, and the print dialog takes them over before it
    // shows: the wait cursor stays until it is up.
    TWaitCursorUntilShown untilShown(FormPrintMenu);
    RunLongStep([&] {
        // The dialog prints the lines of a copy, in the order the list shows.
        const std::unique_ptr<TThWorkTimeInfoManager> copy = listed.Clone();
        MakeWorkTimeInfoCsv(*recorder, outputType, *copy, lines);
    });
    // The print dialog receives the chosen output type and the lines built above.
    FormPrintMenu->ShowModal(outputType, lines);
}
