// The stamp-record page driven through the administrator window: the opening list, the search
// conditions, the sort with its one direction flag, the selection, add, edit and delete with
// their messages and questions, and the CSV button.
#include "AdminTestSupport.h"
#include "WorkTimePageFixture.h"
#include "records/CodePage932.h"
#include "records/ThGroupInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <thread>

using namespace WorkTimePage;

namespace {

// Each test gets a fresh recorder with two groups, three users and six records, so no test sees
// another's changes to stored data.
class WorkTimePageTest : public ::testing::Test
{
protected:
    // The six records are added in order of entry time. At takes month, day, hour and minute in
    // 2026, so At(12, 12, 9, 0) is 2026/12/12 09:00, as r1 shows. An exit of 0 means the record
    // has no exit.
    void SetUp() override
    {
        AddGroup(FRecorder, 1, QStringLiteral("一組"));
        AddGroup(FRecorder, 2, QStringLiteral("二組"));
        // User xABCx contains "ABC", so a case-blind user ID search for "abc" finds the records of
        // both xABCx and ABC.
        AddUser(FRecorder, QStringLiteral("xABCx"), QStringLiteral("山田 太郎"), 1,
                QStringLiteral("yamada@example.jp"));
        // User ABC has an empty first mail and only a second mail, spelled with a capital E; the
        // mail search and the mail column still find it.
        AddUser(FRecorder, QStringLiteral("ABC"), QStringLiteral("佐藤 花子"), 2, QString(),
                QStringLiteral("hanako@Example.jp"));
        // U3 has no mail, so its records are not found by any mail search.
        AddUser(FRecorder, QStringLiteral("U3"), QStringLiteral("鈴木 一郎"), 1);
        // r2 enters on the 13th and leaves on the 14th, and r3 enters on the 13th and never
        // leaves. These are the two cases the opening list tells apart.
        AddRecord(FRecorder, QStringLiteral("xABCx"), At(12, 12, 9, 0), At(12, 12, 10, 0)); // r1
        AddRecord(FRecorder, QStringLiteral("ABC"), At(12, 13, 9, 0), At(12, 14, 8, 0),
                  QStringLiteral("お迎え"));                                              // r2
        AddRecord(FRecorder, QStringLiteral("U3"), At(12, 13, 18, 0), 0);                 // r3
        // r4 belongs to a user ID that no user has, so no search lists it, and no constant stands
        // for it below.
        AddRecord(FRecorder, QStringLiteral("GONE"), At(12, 14, 7, 0), At(12, 14, 8, 0)); // r4
        AddRecord(FRecorder, QStringLiteral("xABCx"), At(12, 14, 9, 0), At(12, 14, 11, 0),
                  QStringLiteral("早退"));                                // r5
        AddRecord(FRecorder, QStringLiteral("U3"), At(12, 14, 10, 0), 0); // r6
    }

    // Opens the administrator window on this fixture's recorder and runs act on its stamp-record
    // page.
    void Run(const std::function<void(TTabSheetWorkTime&)>& act) { InWindow(FWindows, FRecorder, act); }

    TWindows FWindows;
    TThTimeRecorder FRecorder{QStringLiteral("s"), QStringLiteral("b")};
    // Records every message box and file dialog the page opens, and gives the answers and file
    // paths a test queues beforehand.
    DialogGuard FSeam;
};

// Each constant is the text Listed gives for one row: the user ID, then the entry date and time.
const QString r1 = QStringLiteral("xABCx 2026/12/12 09:00");
const QString r2 = QStringLiteral("ABC 2026/12/13 09:00");
const QString r3 = QStringLiteral("U3 2026/12/13 18:00");
const QString r5 = QStringLiteral("xABCx 2026/12/14 09:00");
const QString r6 = QStringLiteral("U3 2026/12/14 10:00");

// The opening list has the date condition ticked for today, the 14th. That keeps r2, r5 and r6,
// and drops r3, which entered on the 13th and never left.
TEST_F(WorkTimePageTest, OpeningListsTodaysRecordsAndTheirCount)
{
    QStringList listed;
    QString count;
    QStringList firstRow;
    Run([&](TTabSheetWorkTime& page) {
        listed = Listed(*FWindows.Config);
        count = FWindows.Config->lblSearchResultCountWorkTime->text();
        const QAbstractItemModel* model = page.LVWorkTimeInfoList->model();
        for (int c = 0; c < model->columnCount(); ++c)
            firstRow << model->index(0, c).data().toString();
        RenderWidgetPng(FWindows.Config, QStringLiteral("FormConfig_TabSheetWorkTime"));
    });
    // Entered yesterday and left today: listed; entered yesterday and still inside: not.
    EXPECT_EQ(listed, (QStringList{r2, r5, r6}));
    // The count label is the number of rows followed by 件, here 3.
    EXPECT_EQ(count, QStringLiteral("3件"));
    // Row 0 is r2, and its columns are user ID, name, group, entry, exit, an empty column, mail
    // and note. The mail column shows the second mail because the first one is empty.
    EXPECT_EQ(firstRow, (QStringList{"ABC", "佐藤 花子", "二組", "2026/12/13 09:00", "2026/12/14 08:00", "",
                                     "hanako@Example.jp", "お迎え"}));
}

TEST_F(WorkTimePageTest, SearchConditions)
{
    // One row of the table: a name for the failure output, a setter that changes the page or
    // stored data, and the rows expected afterwards.
    struct Case
    {
        const char* name;
        std::function<void(TTabSheetWorkTime&)> set;
        QStringList expected;
    };
    // Builds a setter that ticks one condition box and types into its edit. The member pointers
    // let one helper serve every text condition.
    auto text = [](QCheckBox* TTabSheetWorkTime::*box, QLineEdit* TTabSheetWorkTime::*edit,
                   const QString& value) {
        return [box, edit, value](TTabSheetWorkTime& p) {
            (p.*box)->setChecked(true);
            (p.*edit)->setText(value);
        };
    };
    // Builds a setter that ticks the date condition and sets its range to two days of December
    // 2026.
    auto dates = [](int fromDay, int toDay) {
        return [fromDay, toDay](TTabSheetWorkTime& p) {
            p.ChkBSearchConditionWorkTimeDate->setChecked(true);
            p.DTPSearchConditionWorkTimeDateFrom->setDate(QDate(2026, 12, fromDay));
            p.DTPSearchConditionWorkTimeDateTo->setDate(QDate(2026, 12, toDay));
        };
    };
    // Values as the data file gives them back, or as typed in this session.
    auto setName = [this](const QString& userID, const QString& name) {
        const TThUserInfoManager& users = *FRecorder.ThUserInfoManager();
        for (int i = 0; i < users.Count(); ++i)
            if (users.GetItem(i)->UserID() == userID)
                users.GetItem(i)->SetUserName(name);
    };
    // Sets the note of every record of the given user. Like setName, it changes stored data for
    // the later cases.
    auto setNote = [this](const QString& userID, const QString& note) {
        const TThWorkTimeInfoManager& records = *FRecorder.ThWorkTimeInfoManager();
        for (int i = 0; i < records.Count(); ++i)
            if (records.GetItem(i)->UserID() == userID)
                records.GetItem(i)->SetEtc(note);
    };
    auto setGroupName = [this](int groupID, const QString& name) {
        const TThGroupInfoManager& groups = *FRecorder.ThGroupInfoManager();
        for (int i = 0; i < groups.Count(); ++i)
            if (groups.GetItem(i)->GroupID() == groupID)
                groups.GetItem(i)->SetGroupName(name);
    };
    // A character outside the Basic Multilingual Plane, so its UTF-16 form is a surrogate pair.
    const QString unstorable = QString::fromUtf16(u"\U00020BB7"); // outside code page 932
    using P = TTabSheetWorkTime;
    // The cases run in order on one recorder, and some depend on earlier ones. The "?" group case
    // finds r2 only because the case before it renamed group 2 to "?組". An empty ID, name, group
    // or mail text finds nothing, while an empty note finds the records that have no note.
    const std::vector<Case> cases = {
        {"nothing ticked: all but the record of a missing user", [](P&) {}, {r1, r2, r3, r5, r6}},
        {"user ID contains, case-blind",
         text(&P::ChkBSearchConditionWorkTimeUserID, &P::EditSearchConditionWorkTimeUserID, "abc"),
         {r1, r2, r5}},
        {"empty user ID",
         text(&P::ChkBSearchConditionWorkTimeUserID, &P::EditSearchConditionWorkTimeUserID, ""),
         {}},
        {"name",
         text(&P::ChkBSearchConditionWorkTimeUserName, &P::EditSearchConditionWorkTimeUserName, "太郎"),
         {r1, r5}},
        {"empty name",
         text(&P::ChkBSearchConditionWorkTimeUserName, &P::EditSearchConditionWorkTimeUserName, ""),
         {}},
        {"group",
         text(&P::ChkBSearchConditionWorkTimeGroupName, &P::EditSearchConditionWorkTimeGroupName, "二組"),
         {r2}},
        {"group typed with the wave dash finds the name the data file keeps",
         [this, text](P& p) {
             // Stores group 2's name with the full-width tilde, the form the data file gives back.
             // The search below types the wave dash, and the two must match.
             const TThGroupInfoManager& groups = *FRecorder.ThGroupInfoManager();
             for (int i = 0; i < groups.Count(); ++i) {
                 if (groups.GetItem(i)->GroupID() == 2)
                     groups.GetItem(i)->SetGroupName(QStringLiteral("二～組"));
             }
             text(&P::ChkBSearchConditionWorkTimeGroupName, &P::EditSearchConditionWorkTimeGroupName,
                  QStringLiteral("二〜"))(p);
         },
         {r2}},
        {"mail 1 or 2, case-blind",
         text(&P::ChkBSearchConditionWorkTimeMail, &P::EditSearchConditionWorkTimeMail, "EXAMPLE.jp"),
         {r1, r2, r5}},
        {"empty mail",
         text(&P::ChkBSearchConditionWorkTimeMail, &P::EditSearchConditionWorkTimeMail, ""),
         {}},
        {"empty note: records without a note",
         text(&P::ChkBSearchConditionWorkTimeEtc, &P::EditSearchConditionWorkTimeEtc, ""),
         {r1, r3, r6}},
        {"note", text(&P::ChkBSearchConditionWorkTimeEtc, &P::EditSearchConditionWorkTimeEtc, "迎"), {r2}},
        {"dates by entry", dates(12, 13), {r1, r2, r3}},
        {"dates by entry or exit", dates(14, 14), {r2, r5, r6}},
        {"entry before and exit after the range", dates(15, 31), {}},
        {"two conditions",
         [&](P& p) {
             // Conditions combine with AND: the 14th alone gives r2, r5 and r6, and the user ID
             // "ABC" then drops r6.
             dates(14, 14)(p);
             text(&P::ChkBSearchConditionWorkTimeUserID, &P::EditSearchConditionWorkTimeUserID, "ABC")(p);
         },
         {r2, r5}},
        // The rows below change the stored values they search.
        {"name typed with the wave dash finds the name the data file keeps",
         [&](P& p) {
             // Stores the full-width tilde form and searches with the wave dash. The next case
             // reverses this, showing the match works both ways.
             setName(QStringLiteral("xABCx"), QStringLiteral("山田～太郎"));
             text(&P::ChkBSearchConditionWorkTimeUserName, &P::EditSearchConditionWorkTimeUserName,
                  QStringLiteral("田〜"))(p);
         },
         {r1, r5}},
        {"and the kept form finds a name typed in this session with the wave dash",
         [&](P& p) {
             setName(QStringLiteral("xABCx"), QStringLiteral("山田〜太郎"));
             text(&P::ChkBSearchConditionWorkTimeUserName, &P::EditSearchConditionWorkTimeUserName,
                  QStringLiteral("田～"))(p);
         },
         {r1, r5}},
        {"note typed with the wave dash finds the note the data file keeps",
         [&](P& p) {
             setNote(QStringLiteral("ABC"), QStringLiteral("9:00～17:00"));
             text(&P::ChkBSearchConditionWorkTimeEtc, &P::EditSearchConditionWorkTimeEtc,
                  QStringLiteral("9:00〜"))(p);
         },
         {r2}},
        {"note typed with the yen sign finds the full-width one kept",
         [&](P& p) {
             // The note is stored with the full-width yen sign, and the search types the
             // half-width one followed by 5.
             setNote(QStringLiteral("ABC"), QStringLiteral("￥500"));
             text(&P::ChkBSearchConditionWorkTimeEtc, &P::EditSearchConditionWorkTimeEtc,
                  QStringLiteral("¥5"))(p);
         },
         {r2}},
        {"a group text the code page cannot hold does not find the names kept with \"?\"",
         [&](P& p) {
             // "?" stands where a character could not be kept in code page 932. A search text that
             // code page cannot hold must not match that "?".
             setGroupName(2, QStringLiteral("?組"));
             text(&P::ChkBSearchConditionWorkTimeGroupName, &P::EditSearchConditionWorkTimeGroupName,
                  unstorable)(p);
         },
         {}},
        {"nor does one in Latin-1",
         text(&P::ChkBSearchConditionWorkTimeGroupName, &P::EditSearchConditionWorkTimeGroupName,
              QStringLiteral("ü")),
         {}},
        {"while \"?\" itself finds them",
         text(&P::ChkBSearchConditionWorkTimeGroupName, &P::EditSearchConditionWorkTimeGroupName,
              QStringLiteral("?")),
         {r2}},
        {"a name text the code page cannot hold finds nothing",
         [&](P& p) {
             // The name holds a plain "?", and an unstorable search text must still not reach it.
             setName(QStringLiteral("ABC"), QStringLiteral("佐藤?"));
             text(&P::ChkBSearchConditionWorkTimeUserName, &P::EditSearchConditionWorkTimeUserName,
                  unstorable)(p);
         },
         {}},
        {"nor does such a note text",
         [&](P& p) {
             setNote(QStringLiteral("ABC"), QStringLiteral("?"));
             text(&P::ChkBSearchConditionWorkTimeEtc, &P::EditSearchConditionWorkTimeEtc, unstorable)(p);
         },
         {}},
    };
    // Before each case the tab goes back to its opening state and the date box is unticked. Only
    // the case's own conditions then apply, and both the list and the count label are checked.
    Run([&](TTabSheetWorkTime& page) {
        for (const Case& c : cases) {
            page.InitWorkTimeInfoTab();
            page.ChkBSearchConditionWorkTimeDate->setChecked(false);
            c.set(page);
            page.ImgBtnSearchWorkTimeClick();
            EXPECT_EQ(Listed(*FWindows.Config), c.expected) << c.name;
            EXPECT_EQ(FWindows.Config->lblSearchResultCountWorkTime->text(),
                      QString::number(c.expected.size()) + QStringLiteral("件"))
                << c.name;
        }
    });
    // No case may raise a message box, not even the one that searches with empty texts.
    EXPECT_TRUE(FSeam.Messages().isEmpty());
}

TEST_F(WorkTimePageTest, TickBoxesEnableTheirInputsAndTheDateOrderIsCheckedEvenWhenUnticked)
{
    Run([&](TTabSheetWorkTime& page) {
        // At opening only the date condition is ticked, so its inputs are enabled and the user ID
        // edit is not.
        EXPECT_FALSE(page.EditSearchConditionWorkTimeUserID->isEnabled());
        EXPECT_TRUE(page.DTPSearchConditionWorkTimeDateFrom->isEnabled());
        page.ChkBSearchConditionWorkTimeUserID->setChecked(true);
        page.ChkBSearchConditionWorkTimeDate->setChecked(false);
        EXPECT_TRUE(page.EditSearchConditionWorkTimeUserID->isEnabled());
        EXPECT_FALSE(page.DTPSearchConditionWorkTimeDateFrom->isEnabled());

        page.ChkBSearchConditionWorkTimeUserID->setChecked(false);
        // With the date box unticked, a From date of the 15th is still later than the To date. The
        // search is refused with a message and the list keeps its earlier rows.
        page.DTPSearchConditionWorkTimeDateFrom->setDate(QDate(2026, 12, 15));
        QTest::mouseClick(page.ImgBtnSearchWorkTime, Qt::LeftButton);
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"入退室日の開始日は、終了日よりも前を指定してください"});
        EXPECT_EQ(Listed(*FWindows.Config), (QStringList{r2, r5, r6})); // unchanged

        FSeam.Clear();
        // With From equal to To the order is accepted. The unticked date box then lets all five
        // records of existing users through.
        page.DTPSearchConditionWorkTimeDateFrom->setDate(QDate(2026, 12, 14));
        QTest::mouseClick(page.ImgBtnSearchWorkTime, Qt::LeftButton);
        EXPECT_TRUE(FSeam.Messages().isEmpty());
        EXPECT_EQ(Listed(*FWindows.Config).size(), 5);
    });
}

// A search of a large register takes seconds: it starts under the wait cursor, with the window
// painted again whole before the list is emptied, and the cursor goes when the list is filled.
TEST_F(WorkTimePageTest, TheSearchRunsUnderTheWaitCursor)
{
    Run([&](TTabSheetWorkTime& page) {
        // Paints are only watched once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindows.Config));
        page.ChkBSearchConditionWorkTimeDate->setChecked(false);
        QList<bool> waitCursorAtSearch;
        bool searching = false;
        // The model reset marks the moment the list is emptied. At that moment the wait cursor
        // must already be showing.
        const QMetaObject::Connection started =
            QObject::connect(page.LVWorkTimeInfoList->model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
                searching = true;
                waitCursorAtSearch << PaintWatch::WaitCursorShown();
            });
        // The predicate holds until the reset begins, so paints are checked only for the part
        // before the list is emptied.
        PaintWatch paints([&] { return !searching; });
        QTest::mouseClick(page.ImgBtnSearchWorkTime, Qt::LeftButton);
        // The lambda holds references to locals of this block, so it is disconnected before they
        // go away.
        QObject::disconnect(started);
        EXPECT_EQ(waitCursorAtSearch, QList<bool>{true});
        EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(FWindows.Config, FWindows.Config->rect()).isEmpty())
            << "the window was not painted under the wait cursor before the search";
        // No override cursor is left once the list is filled.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Listed(*FWindows.Config).size(), 5);
    });
    EXPECT_TRUE(FSeam.Messages().isEmpty());
}

TEST_F(WorkTimePageTest, OneDirectionFlagForAllColumnsAndSearchesKeepTheOrder)
{
    Run([&](TTabSheetWorkTime& page) {
        page.ChkBSearchConditionWorkTimeDate->setChecked(false);
        page.FilterWorkTimeInfo();
        QHeaderView* header = page.LVWorkTimeInfoList->horizontalHeader();
        // Clicks 5 pixels into the section at half the header's height, through the header
        // viewport, as a user would.
        auto clickColumn = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        // Ascending by user ID puts ABC first and xABCx last, with U3 between them.
        clickColumn(0); // first click: ascending
        EXPECT_EQ(ListedIds(*FWindows.Config).first(), QStringLiteral("ABC"));
        EXPECT_EQ(ListedIds(*FWindows.Config).last(), QStringLiteral("xABCx"));
        clickColumn(0); // second: descending
        EXPECT_EQ(ListedIds(*FWindows.Config).first(), QStringLiteral("xABCx"));
        // One flag serves every column and flips on each click. The third click on column 0 sorts
        // ascending, so the click on column 3 flips to descending by entry time.
        clickColumn(0);
        clickColumn(3); // after an ascending click, another column sorts descending
        EXPECT_EQ(Listed(*FWindows.Config), (QStringList{r6, r5, r3, r2, r1}));
        page.ChkBSearchConditionWorkTimeUserName->setChecked(true);
        page.EditSearchConditionWorkTimeUserName->setText(QStringLiteral("一郎"));
        // A new search keeps the last sort column and direction, so r6 still comes before r3.
        page.ImgBtnSearchWorkTimeClick();
        EXPECT_EQ(Listed(*FWindows.Config), (QStringList{r6, r3}));
        EXPECT_EQ(page.LastSortColumnWorkTimeInfo(), 3);
        // Left ticked so the second opening can show that every condition is reset.
        page.ChkBSearchConditionWorkTimeMail->setChecked(true);
        page.ChkBSearchConditionWorkTimeGroupName->setChecked(true);
    });
    // Every opening starts over: stored order, the next click ascends, and only the date is ticked.
    Run([&](TTabSheetWorkTime& page) {
        // -1 means no column has been sorted yet, so rows come in stored order.
        EXPECT_EQ(page.LastSortColumnWorkTimeInfo(), -1);
        EXPECT_FALSE(page.SortOrderWorkTimeInfoList());
        for (QCheckBox* box :
             {page.ChkBSearchConditionWorkTimeUserID, page.ChkBSearchConditionWorkTimeUserName,
              page.ChkBSearchConditionWorkTimeGroupName, page.ChkBSearchConditionWorkTimeMail,
              page.ChkBSearchConditionWorkTimeEtc})
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(page.ChkBSearchConditionWorkTimeDate->isChecked());
        EXPECT_TRUE(page.EditSearchConditionWorkTimeUserName->text().isEmpty());
        EXPECT_EQ(Listed(*FWindows.Config), (QStringList{r2, r5, r6}));
    });
}

TEST_F(WorkTimePageTest, TheSelectedRecordStaysSelectedAfterASort)
{
    Run([&](TTabSheetWorkTime& page) {
        page.ChkBSearchConditionWorkTimeDate->setChecked(false);
        page.FilterWorkTimeInfo();
        // With the date box unticked, the rows are r1, r2, r3, r5 and r6, so rows 3 and 1 are r5
        // and r2. The first selected row is the lower one, r2.
        SelectRows(page, {3, 1}); // r5 and r2: the first selected row is r2
        // The first click sorts ascending and the second descending. Only one row stays selected,
        // r2 at its new place, and the current index moves with it.
        page.LVWorkTimeInfoListColumnClick(3);
        page.LVWorkTimeInfoListColumnClick(3); // descending by entry: r6 r5 r3 r2 r1
        const std::vector<int> rows = page.SelectedRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Listed(*FWindows.Config)[rows[0]], r2);
        EXPECT_EQ(page.LVWorkTimeInfoList->currentIndex().row(), rows[0]);
    });
}

// A list of thousands of rows is left with one Tab or Shift+Tab, not one press per cell; the
// arrow keys move from row to row.
TEST_F(WorkTimePageTest, TabLeavesTheListAndArrowsMoveInIt)
{
    Run([&](TTabSheetWorkTime& page) {
        QTableView& list = *page.LVWorkTimeInfoList;
        // The shared helper checks both Tab directions and the arrow keys on this list.
        AdminTest::ExpectTabLeavesAndArrowsMove(list);
    });
}

TEST_F(WorkTimePageTest, AddPlacesTheRecordSelectsItAndSaysSo)
{
    Run([&](TTabSheetWorkTime& page) {
        // Sorting by name first makes the list order differ from the stored order. The added
        // record must still be found and selected.
        page.LVWorkTimeInfoListColumnClick(1); // by name, ascending
        WhenDialogOpens([&] {
            TFormEditWorkTimeData* d = FWindows.Edit;
            // Entry 2 of the user list is the third user added in SetUp.
            d->CBUserName->setCurrentIndex(2); // 鈴木 一郎
            d->DTPWorkStartTime->setTime(QTime(11, 30));
            d->EditEtc->setText(QStringLiteral("追加テスト"));
            RenderWidgetPng(d, QStringLiteral("FormEditWorkTimeData_add"));
            QTest::mouseClick(d->ImgBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(page.ImgBtnAddWorkTime, Qt::LeftButton);
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"追加しました"});
        // 7 = the six SetUp records plus the new one.
        ASSERT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 7);
        // Stored by entry time: after r6 (10:00).
        const TThWorkTimeInfo& added = *FRecorder.ThWorkTimeInfoManager()->GetItem(6);
        EXPECT_EQ(added.UserID(), QStringLiteral("U3"));
        EXPECT_EQ(added.Etc(), QStringLiteral("追加テスト"));
        // An exit of 0: the exit box was left unticked in the dialog.
        EXPECT_EQ(added.WorkFinishDateTime(), 0);
        EXPECT_FALSE(added.ModifyFlg());
        // The new record is the only selected row. Its list row is read through the preview
        // manager behind the list, because the list is sorted by name.
        const std::vector<int> rows = page.SelectedRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(FWindows.Config->PreviewWorkTimeInfoManager().GetItem(rows[0])->Etc(),
                  QStringLiteral("追加テスト"));
        EXPECT_EQ(page.LastSortColumnWorkTimeInfo(), 1); // the list keeps the name order
    });
}

// With no users there is nobody to pick, so the add stops before any dialog.
TEST_F(WorkTimePageTest, AddWithoutUsersIsRefused)
{
    FRecorder.ThUserInfoManager()->Clear();
    Run([&](TTabSheetWorkTime& page) { page.ImgBtnAddWorkTimeClick(); });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"ユーザー情報が存在しないため、処理を続行できません"});
    // The refusal leaves the six records as they were.
    EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 6);
}

// A box runs the event loop: the sending thread must be able to take the data lock while one
// is open, whichever refusal it shows.
TEST_F(WorkTimePageTest, RefusalBoxesOpenWithTheDataLockFree)
{
    // Texts of the boxes that were shown while the data lock was held.
    QStringList lockedAt;
    // Each box tries the data lock from another thread, as the sending thread would take it, and
    // answers yes.
    FSeam.AnswerWith([&](const TMessageRequest& request) {
        bool free = false;
        std::thread other([&] {
            free = FRecorder.DataLock().tryLock();
            if (free)
                FRecorder.DataLock().unlock();
        });
        other.join();
        if (!free)
            lockedAt << request.text;
        return true;
    });
    Run([&](TTabSheetWorkTime& page) {
        // Row 0 is r2, stored at index 1. Deleting that index while the dialog is open makes the
        // edit fail with a box.
        SelectRows(page, {0});
        WhenDialogOpens([&] {
            FRecorder.ThWorkTimeInfoManager()->Delete(1); // the edited record goes meanwhile
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnEditWorkTimeClick();
        // With mail sending turned off, a ticked send box is refused. The dialog stays open, so
        // Cancel closes it.
        WhenDialogOpens([&] {
            FWindows.Edit->ChkBSendMail->setChecked(true);
            FRecorder.ThConfigInfo()->SetUseSendMailFlg(false);
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
            QTest::mouseClick(FWindows.Edit->ImgBtnCancel, Qt::LeftButton);
        });
        page.ImgBtnAddWorkTimeClick();
        // The third refusal: adding with no users.
        FRecorder.ThUserInfoManager()->Clear();
        page.ImgBtnAddWorkTimeClick();
    });
    // One box for each of the three refusals.
    EXPECT_EQ(FSeam.MessageTexts().size(), 3);
    EXPECT_EQ(lockedAt, QStringList());
}

// The sending thread may write a send result while the dialog is open: the edit keeps it.
TEST_F(WorkTimePageTest, EditChangesOnlyWhatTheDialogSetsAndKeepsTheFreshestSendState)
{
    Run([&](TTabSheetWorkTime& page) {
        // With nothing selected the edit is refused, and selecting two rows gives the same refusal
        // again.
        page.ImgBtnEditWorkTimeClick();
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"編集する打刻記録をリストから１つ選択してください"});
        SelectRows(page, {0, 1});
        page.ImgBtnEditWorkTimeClick();
        EXPECT_EQ(FSeam.MessageTexts().size(), 2);
        FSeam.Clear();

        // Row 1 of the opening list is r5, stored at index 4.
        SelectRows(page, {1}); // r5
        WhenDialogOpens([&] {
            // Acts as the sending thread, writing a send result and a retry count while the dialog
            // is open.
            TThWorkTimeInfo& stored = *FRecorder.ThWorkTimeInfoManager()->GetItem(4);
            stored.SetResultSendMail(rsWorkFinishFail);
            stored.SetRetryMailCountWorkFinish(2);
            // The user cannot be changed in an edit.
            EXPECT_FALSE(FWindows.Edit->CBUserName->isEnabled());
            FWindows.Edit->EditEtc->setText(QStringLiteral("変更"));
            RenderWidgetPng(FWindows.Edit, QStringLiteral("FormEditWorkTimeData_edit"));
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        // A double-click on the list opens the same edit as the button.
        page.LVWorkTimeInfoListDblClick();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{"編集しました"});
    ASSERT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 6);
    const TThWorkTimeInfo& edited = *FRecorder.ThWorkTimeInfoManager()->GetItem(4);
    EXPECT_EQ(edited.UserID(), QStringLiteral("xABCx"));
    EXPECT_EQ(edited.Etc(), QStringLiteral("変更"));
    EXPECT_EQ(edited.WorkStartDateTime(), At(12, 14, 9, 0)); // untouched times stay exact
    EXPECT_EQ(edited.WorkFinishDateTime(), At(12, 14, 11, 0));
    EXPECT_TRUE(edited.ModifyFlg());
    // The edit stamps its modification time, 12:00 on the 14th here.
    EXPECT_EQ(edited.ModifyDateTime(), At(12, 14, 12, 0));
    // The values written while the dialog was open are kept, not the ones the dialog read when it
    // opened.
    EXPECT_EQ(edited.ResultSendMail(), rsWorkFinishFail);
    EXPECT_EQ(edited.RetryMailCountWorkFinish(), 2);
}

TEST_F(WorkTimePageTest, EditMovesARecordByItsNewEntryAndFailsWhenTheRecordIsGone)
{
    Run([&](TTabSheetWorkTime& page) {
        // Row 0 is r2. Its new entry, the 14th at 09:30, puts it between r5 at 09:00 and r6 at
        // 10:00. That is stored index 4, after r1, r3, r4 and r5.
        SelectRows(page, {0}); // r2
        WhenDialogOpens([&] {
            FWindows.Edit->DTPWorkStartDate->setDate(QDate(2026, 12, 14));
            FWindows.Edit->DTPWorkStartTime->setTime(QTime(9, 30));
            FWindows.Edit->DTPWorkFinishDate->setDate(QDate(2026, 12, 14));
            FWindows.Edit->DTPWorkFinishTime->setTime(QTime(9, 45));
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnEditWorkTimeClick();
        EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->GetItem(4)->WorkStartDateTime(), At(12, 14, 9, 30));
        EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->GetItem(4)->UserID(), QStringLiteral("ABC"));
        EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->GetItem(4)->WorkFinishDateTime(), At(12, 14, 9, 45));

        FSeam.Clear();
        SelectRows(page, {0});
        WhenDialogOpens([&] {
            FRecorder.ThWorkTimeInfoManager()->Delete(3); // gone while the dialog was open
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnEditWorkTimeClick();
        // The record was gone when OK was pressed, so the edit reports its failure.
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"編集に失敗しました"});
    });
}

TEST_F(WorkTimePageTest, DuplicatesEditTheFirstAndDeleteTheLast)
{
    // A second U3 record with the same entry time as r6. It is stored after r6, at index 6.
    AddRecord(FRecorder, QStringLiteral("U3"), At(12, 14, 10, 0), 0, QStringLiteral("second"));
    Run([&](TTabSheetWorkTime& page) {
        // The opening list is r2, r5, r6 and the new record, so row 2 is r6.
        SelectRows(page, {2}); // the first U3 10:00 in list order
        WhenDialogOpens([&] {
            FWindows.Edit->EditEtc->setText(QStringLiteral("edited"));
            QTest::mouseClick(FWindows.Edit->ImgBtnOK, Qt::LeftButton);
        });
        page.ImgBtnEditWorkTimeClick();
        const TThWorkTimeInfoManager& stored = *FRecorder.ThWorkTimeInfoManager();
        // The first was taken out and put back after every record of the same entry time.
        EXPECT_EQ(stored.GetItem(5)->Etc(), QStringLiteral("second"));
        EXPECT_EQ(stored.GetItem(6)->Etc(), QStringLiteral("edited"));

        FSeam.Clear();
        SelectRows(page, {2});
        // The delete's confirmation is answered yes.
        FSeam.QueueAnswers({true});
        page.ImgBtnDeleteWorkTimeClick();
        // Deleting row 2 removed the last of the duplicates, the edited one at index 6, and left
        // "second" at index 5.
        ASSERT_EQ(stored.Count(), 6);
        EXPECT_EQ(stored.GetItem(5)->Etc(), QStringLiteral("second"));
    });
}

TEST_F(WorkTimePageTest, DeleteAsksAndRemovesEverySelectedRecord)
{
    Run([&](TTabSheetWorkTime& page) {
        // Deleting with nothing selected is refused with a box.
        page.ImgBtnDeleteWorkTimeClick();
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"削除する打刻記録をリストから選択してください"});
        FSeam.Clear();

        SelectRows(page, {0, 1, 2});
        // Answering no to the question leaves all six records.
        FSeam.QueueAnswers({false});
        QTest::mouseClick(page.ImgBtnDeleteWorkTime, Qt::LeftButton);
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"選択中の打刻記録を削除してよろしいですか？"});
        EXPECT_EQ(FSeam.Messages()[0].kind, TMessageKind::Question);
        EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 6);
        FSeam.Clear();

        FSeam.QueueAnswers({true});
        QTest::mouseClick(page.ImgBtnDeleteWorkTime, Qt::LeftButton);
        EXPECT_EQ(FSeam.MessageTexts(),
                  (QStringList{"選択中の打刻記録を削除してよろしいですか？", "削除しました"}));
        // 6 - 3 = 3. All three listed rows are gone, so the list is empty and nothing stays
        // selected.
        EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 3);
        EXPECT_TRUE(page.SelectedRows().empty());
        EXPECT_TRUE(Listed(*FWindows.Config).isEmpty());
    });
}

// A disk that fills up during the export: the window shows the export's message, and the
// earlier file of the name stays as it was.
TEST_F(WorkTimePageTest, CsvButtonShowsAWriteTheDiskCutShortAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("打刻記録.csv"));
    // The earlier file ends with CR LF, like an export.
    const QByteArray earlier = "\"earlier\",\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    Run([&](TTabSheetWorkTime& page) {
        FSeam.QueueFiles({path});
        // The output-type dialog is accepted as it opens.
        WhenDialogOpens([&] { QTest::mouseClick(FWindows.Select->ImgBtnOK, Qt::LeftButton); });
        {
            // The limit is lifted when this block ends, before the file is checked.
            FileSizeLimitGuard full(100); // the file is some hundred bytes
            ASSERT_TRUE(full.Ok());
            QTest::mouseClick(page.ImgBtnWorkTimeSaveToCSV, Qt::LeftButton);
        }
        ASSERT_EQ(FSeam.Messages().size(), 1);
        EXPECT_EQ(FSeam.Messages()[0].kind, TMessageKind::Error);
        // The error box names the path and gives the reason the disk gave.
        EXPECT_EQ(FSeam.Messages()[0].text,
                  path + QStringLiteral(" に書き込めません: ファイルが大きすぎます"))
            << FSeam.Messages()[0].text.toStdString();
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    // Hidden files are listed too, so the failed export must leave no other file, however it is
    // named.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("打刻記録.csv")});
}

TEST_F(WorkTimePageTest, CsvButtonAsksTheOutputTypeAndProposesTheLastFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("a.csv"));
    QDir(dir.path()).mkdir(QStringLiteral("later"));
    const QString second = dir.filePath(QStringLiteral("later/b.csv"));
    Run([&](TTabSheetWorkTime& page) {
        // Cancelled question: nothing asked after it.
        WhenDialogOpens([&] { QTest::mouseClick(FWindows.Select->ImgBtnCancel, Qt::LeftButton); });
        page.ImgBtnWorkTimeSaveToCSVClick();
        EXPECT_TRUE(FSeam.FileDialogs().isEmpty());

        // One path for each of the two exports below.
        FSeam.QueueFiles({first, second});
        for (int i = 0; i < 2; ++i) {
            WhenDialogOpens([&] {
                FWindows.Select->RBNotCalculation->setChecked(true);
                QTest::mouseClick(FWindows.Select->ImgBtnOK, Qt::LeftButton);
            });
            QTest::mouseClick(page.ImgBtnWorkTimeSaveToCSV, Qt::LeftButton);
        }
        ASSERT_EQ(FSeam.FileDialogs().size(), 2);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The first proposal is the Documents folder with the default name. The second uses the
        // folder of the file just written, dir.path(), and keeps the same name.
        EXPECT_EQ(FSeam.FileDialogs()[0].initialPath, documents + QStringLiteral("/打刻記録.csv"));
        EXPECT_EQ(FSeam.FileDialogs()[1].initialPath, dir.path() + QStringLiteral("/打刻記録.csv"));
        EXPECT_EQ(FSeam.FileDialogs()[0].defaultSuffix, QStringLiteral(".csv"));

        // A ticked user ID box with an empty text finds nothing, and an export of an empty list is
        // refused.
        page.ChkBSearchConditionWorkTimeUserID->setChecked(true);
        page.FilterWorkTimeInfo();
        page.ImgBtnWorkTimeSaveToCSVClick();
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{"出力対象がありません"});
    });
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written in code page 932 with CR LF line ends.
    const QStringList lines = CodePage932::ToUnicode(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5); // header, three records, and nothing after the last CR LF
    // Row 1 is r2, and the field after its entry time is the weekday of 2026/12/13, a Sunday.
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("\"ABC\",\"佐藤 花子\",\"二組\",\"2026/12/13 09:00\",\"(日)\"")));
}

} // namespace
