/*
 * Builds and runs the CSV user import dialog. The constructor lays out six rows, each a read-only
 * preview edit beside a column list, then the arrow buttons, the group and header options and the
 * action buttons, and publishes the instance through the global pointer. ShowModal binds the
 * caller's CSV list and recorder, refills the four non-mail column lists to the widest line's
 * column count and shows the first line. After that, every column change or arrow press reruns
 * ShowCsvRow on the current line. Import packs the choices into options for ImportUserInfo and
 * closes with OK only when the outcome is Imported.
 */
#include "admin/FormImportUserInfo.h"

#include "admin/UserInfoImport.h"
#include "records/TallyportError.h"
#include "records/ThStringList.h"
#include "records/ThTimeRecorder.h"
#include "widgets/FormConventions.h"
#include "widgets/GroupBoxTitles.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <exception>

TFormImportUserInfo* FormImportUserInfo = nullptr;

namespace {

// The mail column lists offer the first ten columns whatever the width of the file.
constexpr int kMailColumns = 10;

// Makes the label for a 1-based column number, zero-padded to two digits, so 3 becomes "03列目"; its
// position in a list equals the number because item 0 is the unselected entry.
QString ColumnText(int column)
{
    return QStringLiteral("%1列目").arg(column, 2, 10, QLatin1Char('0'));
}

} // namespace

TFormImportUserInfo::TFormImportUserInfo(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormImportUserInfo"));
    CreateControls();
    PlaceGroupBoxTitlesOnFrames(this);
    // Published only after the controls exist, so users of the global pointer see a complete
    // dialog.
    FormImportUserInfo = this;
}

void TFormImportUserInfo::CreateControls()
{
    ApplyDialogStyle(QStringLiteral("CSVインポート"), QSize(443, 459), ButtonFace);

    GBImportConfig = new QGroupBox(QStringLiteral("インポートする列の設定"), this);
    GBImportConfig->setObjectName(QStringLiteral("GBImportConfig"));
    GBImportConfig->setGeometry(8, 6, 427, 292);

    struct Row
    {
        const char* caption;
        const char* editName;
        const char* comboName;
        QLineEdit** edit;
        QComboBox** combo;
    };
    const Row rows[] = {
        {"ユーザーID", "EditUserID", "CBUserID", &EditUserID, &CBUserID},
        {"氏名", "EditUserName", "CBUserName", &EditUserName, &CBUserName},
        {"グループ", "EditGroup", "CBGroup", &EditGroup, &CBGroup},
        {"カードID", "EditCardID", "CBCardID", &EditCardID, &CBCardID},
        {"メール１", "EditMail_1", "CBMail_1", &EditMail_1, &CBMail_1},
        {"メール２", "EditMail_2", "CBMail_2", &EditMail_2, &CBMail_2},
    };
    for (int k = 0; k < 6; ++k) {
        // Rows sit 36 pixels apart starting at y 30, so the sixth row starts at 210, above the
        // page counter at 250.
        const int y = 30 + k * 36;
        auto* label = new QLabel(QString::fromUtf8(rows[k].caption), GBImportConfig);
        label->setGeometry(10, y, 106, 28);
        auto* edit = new QLineEdit(GBImportConfig);
        edit->setObjectName(QString::fromLatin1(rows[k].editName));
        edit->setGeometry(121, y, 194, 28);
        edit->setFont(DialogFont(18));
        // Read-only and unfocusable, with the base painted in the button colour, so the preview
        // looks like a label yet can still hold a long value.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        QPalette editPal = edit->palette();
        editPal.setColor(QPalette::Base, editPal.color(QPalette::Button));
        edit->setPalette(editPal);
        *rows[k].edit = edit;
        auto* combo = new QComboBox(GBImportConfig);
        combo->setObjectName(QString::fromLatin1(rows[k].comboName));
        combo->setGeometry(319, y, 98, 28);
        combo->setEditable(false);
        // Any change of column choice redraws the preview of the current line.
        connect(combo, &QComboBox::currentIndexChanged, this, &TFormImportUserInfo::ShowCsvRow);
        *rows[k].combo = combo;
    }
    // The fixed-pitch face shows all sixteen digits of a card ID in the edit.
    EditCardID->setFont(FixedDialogFont(18));
    // The mail lists are filled once here and never refilled, so their choices survive between
    // shows; the other four lists are rebuilt on every show.
    for (QComboBox* combo : {CBMail_1, CBMail_2}) {
        combo->addItem(QStringLiteral("未選択"));
        for (int i = 1; i <= kMailColumns; ++i)
            combo->addItem(ColumnText(i));
        combo->setCurrentIndex(0);
    }

    LblPageCount = new QLabel(QStringLiteral("0/0"), GBImportConfig);
    LblPageCount->setObjectName(QStringLiteral("LblPageCount"));
    LblPageCount->setGeometry(116, 250, 200, 28);
    LblPageCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = LblPageCount->font();
    bold.setBold(true);
    LblPageCount->setFont(bold);

    // Each arrow keeps its step in its tag, -1 for Prev and 1 for Next, and passes it to
    // SBtnCsvIndexChange when clicked.
    auto arrow = [this](TImageButton*& b, const char* name, const char* base, int tag, int x) {
        b = new TImageButton(QString::fromLatin1(base), GBImportConfig);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 252, 32, 25);
        b->SetTag(tag);
        b->setFocusPolicy(Qt::NoFocus);
        b->SetReleasePicture(TImageButton::ReleaseOver);
        b->LoadStatePicture(TImageButton::Off);
        connect(b, &TImageButton::clicked, this, [this, b] { SBtnCsvIndexChange(b->Tag()); });
    };
    arrow(ImgBtnPrev, "ImgBtnPrev", "btn_arrow_prev", -1, 335);
    arrow(ImgBtnNext, "ImgBtnNext", "btn_arrow_next", 1, 375);

    GBGroup = new QGroupBox(QStringLiteral("登録がないグループの取り扱い"), this);
    GBGroup->setObjectName(QStringLiteral("GBGroup"));
    GBGroup->setGeometry(8, 304, 427, 84);
    RBRegistNewGroup = new QRadioButton(QStringLiteral("グループを新規登録する"), GBGroup);
    RBRegistNewGroup->setObjectName(QStringLiteral("RBRegistNewGroup"));
    RBRegistNewGroup->setGeometry(14, 26, 400, 26);
    RBNotRegistNewGroup = new QRadioButton(QStringLiteral("グループを未設定としてインポートする"), GBGroup);
    RBNotRegistNewGroup->setObjectName(QStringLiteral("RBNotRegistNewGroup"));
    RBNotRegistNewGroup->setGeometry(14, 52, 400, 26);
    RBRegistNewGroup->setChecked(true);

    CBFirstLineDisregarded = new QCheckBox(QStringLiteral("1行目はヘッダーなのでインポートしない"), this);
    CBFirstLineDisregarded->setObjectName(QStringLiteral("CBFirstLineDisregarded"));
    CBFirstLineDisregarded->setGeometry(14, 392, 420, 26);
    CBFirstLineDisregarded->setChecked(false);

    ImgBtnImport = new TImageButton(QStringLiteral("btn_import"), this);
    ImgBtnImport->setObjectName(QStringLiteral("ImgBtnImport"));
    ImgBtnImport->setGeometry(90, 426, 111, 25);
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(242, 426, 111, 25);
    ImgBtnCancel->SetReleasePicture(TImageButton::ReleaseOver);
    for (TImageButton* b : {ImgBtnImport, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnImport, &TImageButton::clicked, this, &TFormImportUserInfo::ImgBtnImportClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormImportUserInfo::ImgBtnCancelClick);

    // These result buttons end the modal run; the image buttons reach them through click().
    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("インポート"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);
}

TFormImportUserInfo::~TFormImportUserInfo()
{
    // Clears the global pointer only while it still names this dialog, so a newer instance stays
    // registered.
    if (FormImportUserInfo == this)
        FormImportUserInfo = nullptr;
}

int TFormImportUserInfo::ShowModal(TthStringList& thCsvList, TThTimeRecorder& timeRecorder)
{
    FThCsvList = &thCsvList;
    FThTimeRecorder = &timeRecorder;
    // Each show starts the preview at the first line.
    FCsvIndex = 0;
    InitColumnComboBoxes();
    ShowCsvRow();
    const int result = ExecModal();
    // Unbinding the list makes late preview, arrow and import calls return early; the recorder
    // pointer stays set, but import checks both.
    FThCsvList = nullptr;
    return result;
}

void TFormImportUserInfo::InitColumnComboBoxes()
{
    // The widest line sets how many columns the four lists offer; with no list they offer only the
    // unselected entry.
    SetColumnComboItems(FThCsvList ? FThCsvList->MaxColCount() : 0);
}

void TFormImportUserInfo::SetColumnComboItems(int colCount)
{
    for (QComboBox* combo : {CBUserID, CBUserName, CBGroup, CBCardID}) {
        // Blocks currentIndexChanged so that clearing and refilling do not run ShowCsvRow on each
        // change; ShowModal redraws once afterwards.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("未選択"));
        for (int i = 1; i <= colCount; ++i)
            combo->addItem(ColumnText(i));
        combo->setCurrentIndex(0);
    }
}

void TFormImportUserInfo::ShowCsvRow()
{
    if (!FThCsvList)
        return;
    // Pairs each preview edit with the list that chooses its column; the order only has to keep
    // the pairs matched.
    const std::pair<QLineEdit*, QComboBox*> rows[] = {{EditUserID, CBUserID}, {EditUserName, CBUserName},
                                                      {EditGroup, CBGroup},   {EditCardID, CBCardID},
                                                      {EditMail_1, CBMail_1}, {EditMail_2, CBMail_2}};
    for (auto [edit, combo] : rows) {
        // Item 0 is the unselected entry, so the column passed is zero-based, or -1 when nothing
        // is chosen; "03列目" at index 3 reads column 2.
        edit->setText(FThCsvList->GetColString(FCsvIndex, combo->currentIndex() - 1));
        edit->setCursorPosition(0); // the start of a long value shows
    }
    // Shown one-based: index 0 of a five-line list reads "1/5".
    LblPageCount->setText(QString::number(FCsvIndex + 1) + QStringLiteral("/") +
                          QString::number(FThCsvList->Count()));
}

void TFormImportUserInfo::SBtnCsvIndexChange(int tag)
{
    if (!FThCsvList)
        return;
    // Wraps at both ends: with five lines, Next from index 4 gives 5, which resets to 0, and Prev
    // from 0 gives -1, which jumps to 4.
    FCsvIndex += tag;
    if (FCsvIndex >= FThCsvList->Count())
        FCsvIndex = 0;
    else if (FCsvIndex < 0)
        FCsvIndex = FThCsvList->Count() - 1;
    ShowCsvRow();
}

void TFormImportUserInfo::ImgBtnImportClick()
{
    if (!FThCsvList || !FThTimeRecorder)
        return;
    // A run that raised has been undone; the dialog stays open like after failed lines.
    RunShowingErrors(this, [&] {
        TUserImportOptions options;
        // Same mapping as the preview: the unselected entry gives -1 and any other entry its
        // zero-based column.
        options.Columns.UserID = CBUserID->currentIndex() - 1;
        options.Columns.UserName = CBUserName->currentIndex() - 1;
        options.Columns.Group = CBGroup->currentIndex() - 1;
        options.Columns.CardID = CBCardID->currentIndex() - 1;
        options.Columns.Mail_1 = CBMail_1->currentIndex() - 1;
        options.Columns.Mail_2 = CBMail_2->currentIndex() - 1;
        options.FirstLineDisregarded = CBFirstLineDisregarded->isChecked();
        options.RegistNewGroup = RBRegistNewGroup->isChecked();
        const TUserImportResult result = ImportUserInfo(*FThCsvList, *FThTimeRecorder, options);
        // Only a full import closes the dialog with mrOk; any other outcome shows its message and
        // keeps the choices in place for another try.
        if (result.Outcome == TUserImportOutcome::Imported)
            BtnOK->click();
        else
            ShowMessage(result.Message, this);
    });
}

void TFormImportUserInfo::ImgBtnCancelClick()
{
    // Ends the modal run with mrCancel through the result button.
    BtnCancel->click();
}
