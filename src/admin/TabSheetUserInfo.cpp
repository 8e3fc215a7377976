/*
 * Runs the administrator window's user page: a search panel, a row of action buttons and a table
 * whose model shows the owner's preview user list. FilterUserInfo rebuilds that preview list from
 * clones of the recorder's stored users that pass every checked condition, then reapplies the last
 * column sort. Add, edit, delete and CSV import change the stored users under the recorder's data
 * lock, then refill the owner's search combos, filter again and, for add and edit, reselect the
 * user by ID. A column click flips the shared sort direction and reorders the preview copies in
 * place. The remembered column and direction live in FLastSortProcessUserInfo and
 * FSortOrderUserInfoList.
 */
#include "admin/TabSheetUserInfo.h"

#include "admin/FormConfig.h"
#include "admin/FormEditUserInfo.h"
#include "admin/FormImportUserInfo.h"
#include "admin/ListHeaderView.h"
#include "admin/StoredTextCondition.h"
#include "admin/UserListModel.h"
#include "output/CsvExport.h"
#include "output/FormPrintMenu.h"
#include "platform/AppPaths.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThStringList.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/UnitCommonProcess.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StationAccess.h"
#include "widgets/StyledDialog.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <numeric>
#include <vector>

namespace {

// The text condition: the search text occurs in the field, both upper-cased; an empty search
// text and an empty field never match. searchUpper is upper-cased already.
bool ContainsText(const QString& field, const QString& searchUpper)
{
    // A checked condition with an empty search text matches no user, so checking the user ID box
    // and leaving its edit empty lists nothing.
    if (searchUpper.isEmpty() || field.isEmpty())
        return false;
    return field.toUpper().contains(searchUpper);
}

} // namespace

// Only builds the widgets; columns, search fields and the list are loaded later by
// InitUserInfoTab.
TTabSheetUserInfo::TTabSheetUserInfo(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetUserInfo"));
    CreateControls();
}

void TTabSheetUserInfo::CreateControls()
{
    // Every control below is placed at a fixed position inside the 176-pixel panel, so moving one
    // means adjusting its neighbours by hand.
    setFont(DialogFont(20));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelSearchConditionUserInfo"));
    panel->setFixedHeight(176);
    layout->addWidget(panel);

    GBSearchConditionUserInfo = new QGroupBox(QStringLiteral("検索条件"), panel);
    GBSearchConditionUserInfo->setObjectName(QStringLiteral("GBSearchConditionUserInfo"));
    GBSearchConditionUserInfo->setGeometry(6, 5, 920, 128);

    // Each check box enables or disables its paired input through UpdateSearchConditionControls
    // whenever it toggles.
    auto makeCheck = [this](const char* name, const QString& caption, int x, int y) {
        auto* box = new QCheckBox(caption, GBSearchConditionUserInfo);
        box->setObjectName(QString::fromLatin1(name));
        box->move(x, y);
        box->adjustSize();
        connect(box, &QCheckBox::toggled, this, &TTabSheetUserInfo::UpdateSearchConditionControls);
        return box;
    };
    auto makeEdit = [this](const char* name, int x, int y, int w) {
        auto* edit = new QLineEdit(GBSearchConditionUserInfo);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(x, y, w, 28);
        return edit;
    };
    ChkBSearchConditionUserInfoUserID =
        makeCheck("ChkBSearchConditionUserInfoUserID", QStringLiteral("ユーザーID"), 11, 26);
    EditSearchConditionUserInfoUserID = makeEdit("EditSearchConditionUserInfoUserID", 138, 22, 170);
    ChkBSearchConditionUserInfoUserName =
        makeCheck("ChkBSearchConditionUserInfoUserName", QStringLiteral("氏名"), 11, 59);
    EditSearchConditionUserInfoUserName = makeEdit("EditSearchConditionUserInfoUserName", 138, 56, 170);
    ChkBSearchConditionUserInfoGroupName =
        makeCheck("ChkBSearchConditionUserInfoGroupName", QStringLiteral("グループ"), 11, 93);
    EditSearchConditionUserInfoGroupName = makeEdit("EditSearchConditionUserInfoGroupName", 138, 89, 170);
    ChkBSearchConditionUserInfoCardID =
        makeCheck("ChkBSearchConditionUserInfoCardID", QStringLiteral("カードID"), 316, 26);
    // The card ID choice is a fixed pick list, not free text; its items come only from
    // FillSearchCombos.
    CBSearchConditionUserInfoCardID = new QComboBox(GBSearchConditionUserInfo);
    CBSearchConditionUserInfoCardID->setObjectName(QStringLiteral("CBSearchConditionUserInfoCardID"));
    CBSearchConditionUserInfoCardID->setGeometry(433, 22, 326, 28);
    CBSearchConditionUserInfoCardID->setEditable(false);
    ChkBSearchConditionUserInfoMail =
        makeCheck("ChkBSearchConditionUserInfoMail", QStringLiteral("メール"), 316, 59);
    EditSearchConditionUserInfoMail = makeEdit("EditSearchConditionUserInfoMail", 433, 56, 326);

    // Buttons take no focus, so a click leaves the caret in the search edit it was in; each starts
    // with its Off picture.
    auto makeButton = [this](TImageButton*& button, const char* name, const char* base, QWidget* parentWidget,
                             QRect geometry, void (TTabSheetUserInfo::*slot)()) {
        button = new TImageButton(QString::fromLatin1(base), parentWidget);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setFocusPolicy(Qt::NoFocus);
        button->LoadStatePicture(TImageButton::Off);
        connect(button, &TImageButton::clicked, this, slot);
    };
    makeButton(ImgBtnSearchUserInfo, "ImgBtnSearchUserInfo", "btn_search", GBSearchConditionUserInfo,
               QRect(809, 18, 98, 98), &TTabSheetUserInfo::ImgBtnSearchUserInfoClick);
    makeButton(ImgBtnAddUserInfo, "ImgBtnAddUserInfo", "btn_config_add", panel, QRect(9, 140, 111, 25),
               &TTabSheetUserInfo::ImgBtnAddUserInfoClick);
    makeButton(ImgBtnEditUserInfo, "ImgBtnEditUserInfo", "btn_config_edit", panel, QRect(130, 140, 111, 25),
               &TTabSheetUserInfo::ImgBtnEditUserInfoClick);
    makeButton(ImgBtnDeleteUserInfo, "ImgBtnDeleteUserInfo", "btn_config_delete", panel,
               QRect(251, 140, 111, 25), &TTabSheetUserInfo::ImgBtnDeleteUserInfoClick);
    makeButton(ImgBtnUserInfoLoadFromCSV, "ImgBtnUserInfoLoadFromCSV", "btn_config_csv_input", panel,
               QRect(373, 140, 116, 25), &TTabSheetUserInfo::ImgBtnUserInfoLoadFromCSVClick);
    makeButton(ImgBtnUserInfoSaveToCSV, "ImgBtnUserInfoSaveToCSV", "btn_config_csv_output", panel,
               QRect(500, 140, 116, 25), &TTabSheetUserInfo::ImgBtnUserInfoSaveToCSVClick);
    makeButton(ImgBtnUserInfoPrint, "ImgBtnUserInfoPrint", "btn_config_list_print", panel,
               QRect(627, 140, 129, 25), &TTabSheetUserInfo::ImgBtnUserInfoPrintClick);

    LVUserInfoList = new QTableView(this);
    LVUserInfoList->setObjectName(QStringLiteral("LVUserInfoList"));
    auto* header = new TListHeaderView(LVUserInfoList);
    LVUserInfoList->setHorizontalHeader(header);
    FModel = new TUserListModel(FOwner, LVUserInfoList);
    LVUserInfoList->setModel(FModel);
    // Header clicks go to LVUserInfoListColumnClick, which reorders the preview list itself; the
    // view's own sorting stays off so the two never disagree.
    LVUserInfoList->setSortingEnabled(false);
    LVUserInfoList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVUserInfoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVUserInfoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of rows, not a sheet of cells: Tab and Shift+Tab go on to the next control, the
    // arrow keys move inside the list.
    LVUserInfoList->setTabKeyNavigation(false);
    LVUserInfoList->setShowGrid(true);
    LVUserInfoList->setWordWrap(false);
    LVUserInfoList->setTextElideMode(Qt::ElideRight);
    LVUserInfoList->verticalHeader()->hide();
    LVUserInfoList->verticalHeader()->setDefaultSectionSize(24);
    LVUserInfoList->horizontalHeader()->setStretchLastSection(false);
    KeepSelectionVisible(LVUserInfoList);
    // Placeholder widths for the six columns; InitUserInfoTab replaces them with the widths from
    // the settings.
    const int widths[TUserListModel::ColumnCount] = {180, 200, 200, 200, 200, 200};
    for (int c = 0; c < TUserListModel::ColumnCount; ++c)
        LVUserInfoList->setColumnWidth(c, widths[c]);
    connect(header, &QHeaderView::sectionClicked, this, &TTabSheetUserInfo::LVUserInfoListColumnClick);
    // The viewport, not the view, receives mouse clicks, so the double-click filter is installed
    // there.
    LVUserInfoList->viewport()->installEventFilter(this);
    layout->addWidget(LVUserInfoList, 1);

    UpdateSearchConditionControls();
}

bool TTabSheetUserInfo::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click anywhere in the list, even below the last row, is consumed so the view does
    // nothing of its own; LVUserInfoListDblClick then decides whether to edit.
    if (watched == LVUserInfoList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LVUserInfoListDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTabSheetUserInfo::UpdateSearchConditionControls()
{
    // The card ID condition pairs with the combo box; the others pair with line edits.
    const std::pair<QCheckBox*, QWidget*> rows[] = {
        {ChkBSearchConditionUserInfoUserID, EditSearchConditionUserInfoUserID},
        {ChkBSearchConditionUserInfoUserName, EditSearchConditionUserInfoUserName},
        {ChkBSearchConditionUserInfoGroupName, EditSearchConditionUserInfoGroupName},
        {ChkBSearchConditionUserInfoMail, EditSearchConditionUserInfoMail},
        {ChkBSearchConditionUserInfoCardID, CBSearchConditionUserInfoCardID},
    };
    for (auto [box, input] : rows) {
        // Skips any pair whose widgets do not exist yet.
        if (!box || !input)
            continue;
        // Line edits go through the shared SetEditEnabled; the combo is only enabled or disabled.
        if (auto* edit = qobject_cast<QLineEdit*>(input))
            SetEditEnabled(edit, box->isChecked());
        else
            input->setEnabled(box->isChecked());
    }
}

// With the direction false and no column remembered, the first header click flips the direction to
// true and sorts ascending, and FilterUserInfo skips sorting.
void TTabSheetUserInfo::ResetSortState()
{
    FSortOrderUserInfoList = false;
    FLastSortProcessUserInfo = -1;
}

void TTabSheetUserInfo::InitUserInfoTab()
{
    // Without a recorder the column widths stay as they were.
    if (TThTimeRecorder* recorder = FOwner.ThTimeRecorder()) {
        TThLockHolder lock(recorder->DataLock());
        const TThConfigInfo& config = *recorder->ThConfigInfo();
        const int widths[TUserListModel::ColumnCount] = {config.WidthUserUserId(), config.WidthUserName(),
                                                         config.WidthUserGroup(),  config.WidthUserCardId(),
                                                         config.WidthUserMail1(),  config.WidthUserMail2()};
        for (int c = 0; c < TUserListModel::ColumnCount; ++c)
            LVUserInfoList->setColumnWidth(c, widths[c]);
    }
    // All five boxes are unchecked and the four edits emptied; the card combo keeps its current
    // item.
    for (QCheckBox* box : {ChkBSearchConditionUserInfoUserID, ChkBSearchConditionUserInfoUserName,
                           ChkBSearchConditionUserInfoGroupName, ChkBSearchConditionUserInfoCardID,
                           ChkBSearchConditionUserInfoMail})
        box->setChecked(false);
    for (QLineEdit* edit : {EditSearchConditionUserInfoUserID, EditSearchConditionUserInfoUserName,
                            EditSearchConditionUserInfoGroupName, EditSearchConditionUserInfoMail})
        edit->clear();
    // Called directly because setChecked(false) emits no toggled signal for a box that was already
    // unchecked, and the inputs must still match their boxes.
    UpdateSearchConditionControls();
    // With every box unchecked, all stored users are listed.
    FilterUserInfo();
}

void TTabSheetUserInfo::FilterUserInfo()
{
    // The preview list belongs to the owner and is what FModel displays.
    TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
    {
        // Clearing, refilling and sorting all happen inside this reset scope, which ends before
        // the result count is shown.
        const TUserListModel::TResetScope reset(*FModel);
        listed.Clear();
        // Without a recorder the list stays empty.
        if (TThTimeRecorder* recorder = FOwner.ThTimeRecorder()) {
            // The conditions are read from the widgets before the data lock is taken, so the lock
            // covers only the data reads.
            const bool byID = ChkBSearchConditionUserInfoUserID->isChecked();
            const bool byName = ChkBSearchConditionUserInfoUserName->isChecked();
            const bool byGroup = ChkBSearchConditionUserInfoGroupName->isChecked();
            const bool byCard = ChkBSearchConditionUserInfoCardID->isChecked();
            const bool byMail = ChkBSearchConditionUserInfoMail->isChecked();
            // Upper-cased once here, because ContainsText expects the search text already
            // upper-cased and upper-cases only the field.
            const QString idText = EditSearchConditionUserInfoUserID->text().toUpper();
            // Names, group names and mail addresses compare as the data file keeps them.
            const TStoredTextCondition nameText(EditSearchConditionUserInfoUserName->text());
            const TStoredTextCondition groupText(EditSearchConditionUserInfoGroupName->text());
            // The card ID must equal the chosen item exactly, not just contain it.
            const QString cardText = CBSearchConditionUserInfoCardID->currentText();
            const TStoredTextCondition mailText(EditSearchConditionUserInfoMail->text());

            TThLockHolder lock(recorder->DataLock());
            // The group ID to name map is built only when the group condition is on, so no work is
            // done otherwise.
            QHash<int, QString> groupNames;
            // The last group of an ID wins, as the group list's own lookup answers.
            if (byGroup)
                for (const auto& g : *recorder->ThGroupInfoManager())
                    groupNames.insert(g->GroupID(), g->GroupName());
            // A user is listed only if every checked condition holds; unchecked conditions are
            // ignored.
            for (const auto& user : *recorder->ThUserInfoManager()) {
                if (byID && !ContainsText(user->UserID(), idText))
                    continue;
                if (byName && !nameText.Matches(user->UserName()))
                    continue;
                // A user whose group ID has no entry is tested against an empty name, which
                // value() returns for a missing key.
                if (byGroup && !groupText.MatchesStored(groupNames.value(user->GroupID())))
                    continue;
                if (byCard && user->CardID() != cardText)
                    continue;
                // The mail condition passes if either the first or the second address matches.
                if (byMail && !mailText.Matches(user->Mail_1()) && !mailText.Matches(user->Mail_2()))
                    continue;
                // The preview list holds its own clones; sorting and selecting them never touches
                // the stored users.
                listed.Add(user->Clone());
            }
        }
        // Reapplies the last sorted column in the current direction, without flipping it, so a new
        // search keeps the order the user chose.
        if (FLastSortProcessUserInfo >= 0)
            SortUserInfoList(FLastSortProcessUserInfo);
    }
    // Shown after the reset scope has closed, so the count matches what the list now shows.
    FOwner.ShowUserInfoResultCount();
}

void TTabSheetUserInfo::SortUserInfoList(int column)
{
    // Callers wrap this in the model's reset scope; the rows are moved here without any per-row
    // model signals.
    TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
    const int n = listed.Count();
    // Collation keys computed once per row give the order of comparing through the collator
    // (Japanese, letter case ignored) without a collator call per comparison.
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row)
        keys.push_back(collator.sortKey(FModel->CellText(row, column)));

    std::vector<int> order(static_cast<size_t>(n));
    // order starts as the row numbers 0 to n-1 and ends up as the old row for each new position.
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = FSortOrderUserInfoList;
    // stable_sort keeps rows with equal keys in their previous order, so sorting by name and then
    // by group leaves each group sorted by name.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        // FSortOrderUserInfoList true means ascending; descending simply reverses the comparison.
        return ascending ? c < 0 : c > 0;
    });

    // Take the copies out from the end (cheap for the list) and put them back in the new order.
    std::vector<std::unique_ptr<TThUserInfo>> items(static_cast<size_t>(n));
    // Slot items[row] receives old row row; the Add loop then appends them in sorted order.
    // Example: with n = 3 and order {2, 0, 1}, the list becomes old rows 2, 0, 1.
    for (int row = n - 1; row >= 0; --row)
        items[static_cast<size_t>(row)] = listed.Extract(row);
    for (int row : order)
        listed.Add(std::move(items[static_cast<size_t>(row)]));
}

void TTabSheetUserInfo::LVUserInfoListColumnClick(int column)
{
    // A click on a header section outside the known columns does nothing.
    if (column < 0 || column >= TUserListModel::ColumnCount)
        return;
    RunShowingErrors(this, [&] {
        TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
        const QList<int> selected = SelectedRows();
        // Only the topmost selected row is remembered. The pointer still finds that user after
        // sorting because the same objects are extracted and added back.
        const TThUserInfo* remembered = selected.isEmpty() ? nullptr : listed.GetItem(selected.first());
        // The direction flips on every header click, even when a different column is clicked than
        // the last one.
        FSortOrderUserInfoList = !FSortOrderUserInfoList;
        {
            const TUserListModel::TResetScope reset(*FModel);
            SortUserInfoList(column);
            FLastSortProcessUserInfo = column;
        }
        // After sorting, a multiple selection collapses to the single remembered row at its new
        // position.
        if (remembered) {
            ClearUserInfoSelection();
            const int row = listed.IndexOf(remembered);
            const QModelIndex index = FModel->index(row, 0);
            LVUserInfoList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                         QItemSelectionModel::Rows);
        }
        LVUserInfoList->viewport()->update();
    });
}

QList<int> TTabSheetUserInfo::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : LVUserInfoList->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows() follows the order in which rows were selected, so the rows are sorted here
    // and first() is always the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TTabSheetUserInfo::SelectUserInfo(const TThUserInfo& userInfo)
{
    ClearUserInfoSelection();
    const TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
    for (int row = 0; row < listed.Count(); ++row) {
        // Matched by user ID, first match only; if the user did not pass the current filter,
        // nothing ends up selected.
        if (listed.GetItem(row)->UserID() == userInfo.UserID()) {
            LVUserInfoList->selectionModel()->setCurrentIndex(
                FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    }
    LVUserInfoList->viewport()->update();
}

void TTabSheetUserInfo::ClearUserInfoSelection()
{
    LVUserInfoList->selectionModel()->clearSelection();
}

void TTabSheetUserInfo::FillSearchCombos(thInputMode mode)
{
    QComboBox* combo = CBSearchConditionUserInfoCardID;
    QString rememberedText;
    int rememberedIndex = -1;
    // The current item is remembered before clearing, as text for add and delete and as position
    // for edit.
    if (combo->count() > 0) {
        rememberedIndex = combo->currentIndex();
        if (rememberedIndex >= 0)
            rememberedText = combo->currentText();
    }
    QStringList cards;
    // Card IDs come from all stored users, not only the listed ones, in stored order; empty IDs
    // are skipped and repeated IDs are kept.
    if (TThTimeRecorder* recorder = FOwner.ThTimeRecorder()) {
        TThLockHolder lock(recorder->DataLock());
        for (const auto& user : *recorder->ThUserInfoManager())
            if (!user->CardID().isEmpty())
                cards.append(user->CardID());
    }
    // Signals are blocked while the items are replaced, so no change handler runs for the
    // intermediate states.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(cards);
    // With no card IDs at all, the combo is left empty with no item chosen.
    if (combo->count() == 0)
        return;
    int index = -1;
    switch (mode) {
    case imInit:
        index = 0;
        break;
    case imAdd:
    case imDelete:
        // After add or delete the same card ID is chosen again if it is still present, otherwise
        // the first item.
        index = rememberedText.isEmpty() ? -1 : combo->findText(rememberedText, Qt::MatchExactly);
        if (index < 0)
            index = 0;
        break;
    case imEdit:
        // After edit the same position is kept if it still exists, otherwise nothing is chosen.
        // Example: index 5 with only 4 items gives -1.
        index = rememberedIndex < combo->count() ? rememberedIndex : -1;
        break;
    }
    combo->setCurrentIndex(index);
}

void TTabSheetUserInfo::ImgBtnSearchUserInfoClick()
{
    RunShowingErrors(this, [&] { FilterUserInfo(); });
}

void TTabSheetUserInfo::ImgBtnAddUserInfoClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        // Does nothing without a recorder or the edit dialog.
        if (!recorder || !FormEditUserInfo)
            return;
        // The dialog fills an empty new user; the stored list receives a clone, and this object is
        // kept to find the new row afterwards.
        auto user = std::make_unique<TThUserInfo>();
        if (FormEditUserInfo->ShowModal(*user, *recorder, StationAccess().InstalledFelicaPort()) != mrOk)
            return;
        {
            TThLockHolder lock(recorder->DataLock());
            recorder->ThUserInfoManager()->Add(user->Clone());
        }
        // Four conditions are cleared so that the new user is likely to be listed; the mail
        // condition stays as it was.
        for (QCheckBox* box : {ChkBSearchConditionUserInfoUserID, ChkBSearchConditionUserInfoUserName,
                               ChkBSearchConditionUserInfoGroupName, ChkBSearchConditionUserInfoCardID})
            box->setChecked(false);
        FOwner.FillSearchCombos(imAdd);
        FilterUserInfo();
        // The new row is selected by user ID once the list has been rebuilt.
        SelectUserInfo(*user);
        ShowMessage(QStringLiteral("追加しました"), this);
    });
}

void TTabSheetUserInfo::ImgBtnEditUserInfoClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder || !FormEditUserInfo)
            return;
        const QList<int> selected = SelectedRows();
        // Editing needs exactly one selected row; none or several only shows a message.
        if (selected.size() != 1) {
            ShowMessage(QStringLiteral("編集するユーザーをリストから１つ選択してください"), this);
            return;
        }
        // The dialog edits a clone of the listed copy, so Cancel leaves both the preview and the
        // stored data unchanged.
        auto copy = FOwner.PreviewUserInfoManager().GetItem(selected.first())->Clone();
        if (FormEditUserInfo->ShowModal(*copy, *recorder, StationAccess().InstalledFelicaPort()) != mrOk)
            return;
        {
            TThLockHolder lock(recorder->DataLock());
            // The stored user is found by user ID, and six fields are copied over; the ID itself
            // is the key and is not copied. If no stored user has that ID, nothing changes.
            for (const auto& stored : *recorder->ThUserInfoManager()) {
                if (stored->UserID() == copy->UserID()) {
                    stored->SetUserName(copy->UserName());
                    stored->SetGroupID(copy->GroupID());
                    stored->SetMail_1(copy->Mail_1());
                    stored->SetMail_2(copy->Mail_2());
                    stored->SetCardID(copy->CardID());
                    stored->SetPassword(copy->Password());
                    break;
                }
            }
        }
        FOwner.FillSearchCombos(imEdit);
        FilterUserInfo();
        SelectUserInfo(*copy);
        ShowMessage(QStringLiteral("編集しました"), this);
    });
}

void TTabSheetUserInfo::LVUserInfoListDblClick()
{
    // Double-clicking with several rows selected reaches the edit handler, which then asks for
    // exactly one row.
    if (!SelectedRows().isEmpty())
        ImgBtnEditUserInfoClick();
}

void TTabSheetUserInfo::ImgBtnDeleteUserInfoClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder)
            return;
        const QList<int> selected = SelectedRows();
        if (selected.isEmpty()) {
            ShowMessage(QStringLiteral("削除するユーザーをリストから選択してください"), this);
            return;
        }
        // Two separate confirmations are required before anything is deleted.
        if (!AskYesNo(QStringLiteral("選択したユーザー情報及び打刻記録を全て削除してよろしいですか？"), this))
            return;
        if (!AskYesNo(
                QStringLiteral(
                    "削除したデータは永久に失われます。\r\n処理を続ける場合は、「はい」を選択してください"),
                this))
            return;
        {
            TThLockHolder lock(recorder->DataLock());
            const TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
            // The IDs are read from the preview rows before the list is refiltered; each selected
            // user's data and time records are removed under one lock.
            for (int row : selected)
                recorder->DeleteUserInfoAndWorkTimeData(listed.GetItem(row)->UserID());
        }
        FOwner.FillSearchCombos(imDelete);
        FilterUserInfo();
        // The owner's work time list is refiltered too, because records of the deleted users are
        // gone.
        FOwner.FilterWorkTimeInfo();
        ClearUserInfoSelection();
        ShowMessage(QStringLiteral("削除しました"), this);
    });
}

void TTabSheetUserInfo::ImgBtnUserInfoLoadFromCSVClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder || !FormImportUserInfo)
            return;
        // The open dialog starts in the CSV folder under the documents directory; Cancel returns
        // an empty name and ends here.
        const QString fileName = GetOpenFileNameDialog(
            this, QString(), MyDocumentsDir() + QStringLiteral("CSV"), QStringLiteral("CSVファイル (*.csv)"));
        if (fileName.isEmpty())
            return;
        TthStringList csv;
        // The file is only read into lines here; the import dialog does the import and decides
        // whether anything is stored.
        csv.LoadFromFile(fileName);
        if (FormImportUserInfo->ShowModal(csv, *recorder) != mrOk)
            return;
        for (QCheckBox* box : {ChkBSearchConditionUserInfoUserID, ChkBSearchConditionUserInfoUserName,
                               ChkBSearchConditionUserInfoGroupName, ChkBSearchConditionUserInfoCardID})
            box->setChecked(false);
        FOwner.FillSearchCombos(imAdd);
        FilterUserInfo();
        // After the import the owner's group list is refilled as well.
        FOwner.FillGroupList();
        ShowMessage(QStringLiteral("インポートしました"), this);
    });
}

void TTabSheetUserInfo::ImgBtnUserInfoSaveToCSVClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        if (!recorder)
            return;
        const TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
        // An empty list only shows a message; no file dialog appears.
        if (listed.Count() == 0) {
            ShowMessage(QStringLiteral("出力対象がありません"), this);
            return;
        }
        // The CSV lines are built from a clone of the listed users, in the order shown, before the
        // file name is asked for; cancelling discards them.
        const std::unique_ptr<TThUserInfoManager> copy = listed.Clone();
        QStringList lines;
        MakeUserInfoCsv(*recorder, *copy, lines);
        const QString fileName = FOwner.AskCsvSaveFileName(this, QStringLiteral("ユーザー情報.csv"));
        if (fileName.isEmpty())
            return;
        // Only the file write runs as the long step.
        RunLongStep([&] { SaveCsvLinesToFile(lines, fileName); });
    });
}

void TTabSheetUserInfo::ImgBtnUserInfoPrintClick()
{
    RunShowingErrors(this, [&] {
        TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
        // Does nothing without a recorder or the print dialog.
        if (!recorder || !FormPrintMenu)
            return;
        const TThUserInfoManager& listed = FOwner.PreviewUserInfoManager();
        if (listed.Count() == 0) {
            ShowMessage(QStringLiteral("印刷対象がありません"), this);
            return;
        }
        // The dialog prints the lines of a copy, in the order the list shows.
        const std::unique_ptr<TThUserInfoManager> copy = listed.Clone();
        QStringList lines;
        MakeUserInfoCsv(*recorder, *copy, lines);
        FormPrintMenu->ShowModal(lines);
    });
}
