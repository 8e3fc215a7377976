// The user page and the user dialog driven as windows: the search conditions, the sort by
// column with its one direction flag, add/edit/delete with their messages and questions, the
// dialog's checks in their order, card reads through the "file:" and "none" readers.
#include "AdminFixture.h"
#include "AdminTestSupport.h"
#include "RecordsTestSupport.h"
#include "TestGuards.h"
#include "admin/UserListModel.h"
#include "records/DateTime.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <unistd.h>

using namespace AdminTest;

namespace {

// The six inputs of the user dialog; an empty group selects "未設定".
struct Entries
{
    QString id, name, group, card, mail1, mail2;
};

// The ID is written only while its edit is enabled, because an edit opening disables it. The card
// goes into the label, because the dialog reads cards and has no edit for one. An unknown group
// text makes findText return -1, which leaves the group list with no selection.
void FillUserDialog(const Entries& e)
{
    TFormEditUserInfo* d = FormEditUserInfo;
    if (d->EditUserID->isEnabled())
        d->EditUserID->setText(e.id);
    d->EditUserName->setText(e.name);
    d->CBGroup->setCurrentIndex(d->CBGroup->findText(e.group.isEmpty() ? QStringLiteral("未設定") : e.group));
    d->lblCardID->setText(e.card);
    d->EditMail_1->setText(e.mail1);
    d->EditMail_2->setText(e.mail2);
}

// Fills the dialog, presses OK, and cancels when the dialog stayed open (a check failed).
std::function<void()> SubmitUser(const Entries& e)
{
    // The entries are captured by value, so the closure can still run after the caller's temporary
    // is gone. The cancel closes a dialog that a failed check kept open, so the modal call returns
    // and the check's message stays in the seam for the test.
    return [e] {
        FillUserDialog(e);
        FormEditUserInfo->ImgBtnOKClick();
        if (FormEditUserInfo->isVisible())
            FormEditUserInfo->ImgBtnCancelClick();
    };
}

// Fixture users: xABCx and ABC contain "ABC" in different places and have cards 01 and 02. u3 has
// no card and points at group 99, which no group holds.
class UserPageTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // With group 0 already present, these get 1 and 2.
        class1 = AddGroup(QStringLiteral("1組"));
        class2 = AddGroup(QStringLiteral("2組"));
        AddUser(QStringLiteral("xABCx"), QStringLiteral("山田太郎"), QStringLiteral("0000000000000001"),
                QStringLiteral("yamada@example.com"), {}, class1);
        AddUser(QStringLiteral("ABC"), QStringLiteral("佐藤花子"), QStringLiteral("0000000000000002"), {},
                QStringLiteral("hanako@example.jp"), class2);
        AddUser(QStringLiteral("u3"), QStringLiteral("鈴木一郎"), {}, QStringLiteral("ichiro@example.com"),
                QStringLiteral("suzuki@example.com"), 99); // a group that does not exist
    }

    int class1 = 0;
    int class2 = 0;
};

struct SearchCase
{
    // Names the case for SCOPED_TRACE.
    const char* what;
    // Ticks a condition and fills its input.
    std::function<void(TTabSheetUserInfo&)> set;
    QStringList expected;
};

// Some cases rename a user or a group in the register. The reset before each case clears only the
// page's conditions, so these changes stay in place for the later cases and their order matters.
TEST_F(UserPageTest, SearchConditionsListTheMatchingUsers)
{
    const SearchCase cases[] = {
        {"nothing ticked lists every user in stored order",
         [](TTabSheetUserInfo&) {},
         {"xABCx", "ABC", "u3"}},
        {"lower-case ID text finds upper-case IDs anywhere",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoUserID->setChecked(true);
             p.EditSearchConditionUserInfoUserID->setText("abc");
         },
         {"xABCx", "ABC"}},
        {"a ticked condition with empty text lists nothing",
         [](TTabSheetUserInfo& p) { p.ChkBSearchConditionUserInfoUserID->setChecked(true); },
         {}},
        {"name contains",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoUserName->setChecked(true);
             p.EditSearchConditionUserInfoUserName->setText(QStringLiteral("花子"));
         },
         {"ABC"}},
        {"group name contains; an unknown group ID never matches",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoGroupName->setChecked(true);
             p.EditSearchConditionUserInfoGroupName->setText(QStringLiteral("組"));
         },
         {"xABCx", "ABC"}},
        {"group name typed with the wave dash finds the name the data file keeps",
         [this](TTabSheetUserInfo& p) {
             // The group items can be renamed through the const manager, because GetItem hands out
             // the item for change.
             const TThGroupInfoManager& groups = *Recorder().ThGroupInfoManager();
             for (int i = 0; i < groups.Count(); ++i) {
                 if (groups.GetItem(i)->GroupID() == class2)
                     groups.GetItem(i)->SetGroupName(QStringLiteral("2～組"));
             }
             p.ChkBSearchConditionUserInfoGroupName->setChecked(true);
             // The search text uses the wave dash, while the stored name uses the full-width tilde
             // that the data file keeps.
             p.EditSearchConditionUserInfoGroupName->setText(QStringLiteral("2〜"));
         },
         {"ABC"}},
        {"name typed with the wave dash finds the name the data file keeps",
         [this](TTabSheetUserInfo& p) {
             // Item 1 in stored order is the user ABC.
             Recorder().ThUserInfoManager()->GetItem(1)->SetUserName(QStringLiteral("佐藤～花子"));
             p.ChkBSearchConditionUserInfoUserName->setChecked(true);
             p.EditSearchConditionUserInfoUserName->setText(QStringLiteral("藤〜"));
         },
         {"ABC"}},
        {"and the kept form finds a name typed in this session with the wave dash",
         [this](TTabSheetUserInfo& p) {
             Recorder().ThUserInfoManager()->GetItem(1)->SetUserName(QStringLiteral("佐藤〜花子"));
             p.ChkBSearchConditionUserInfoUserName->setChecked(true);
             p.EditSearchConditionUserInfoUserName->setText(QStringLiteral("藤～"));
         },
         {"ABC"}},
        {"a name text the code page cannot hold finds nothing, not the names kept with \"?\"",
         [this](TTabSheetUserInfo& p) {
             // The stored name holds a literal "?". The search text below is outside code page 932
             // and must not turn into "?" and match it.
             Recorder().ThUserInfoManager()->GetItem(1)->SetUserName(QStringLiteral("佐藤?"));
             p.ChkBSearchConditionUserInfoUserName->setChecked(true);
             p.EditSearchConditionUserInfoUserName->setText(QString::fromUtf16(u"\U00020BB7"));
         },
         {}},
        {"nor does such a group text",
         [this](TTabSheetUserInfo& p) {
             const TThGroupInfoManager& groups = *Recorder().ThGroupInfoManager();
             for (int i = 0; i < groups.Count(); ++i) {
                 if (groups.GetItem(i)->GroupID() == class2)
                     groups.GetItem(i)->SetGroupName(QStringLiteral("?組"));
             }
             p.ChkBSearchConditionUserInfoGroupName->setChecked(true);
             // "ü" lies outside code page 932 as well; the group renamed to "?組" must not be found
             // through it.
             p.EditSearchConditionUserInfoGroupName->setText(QStringLiteral("ü"));
         },
         {}},
        {"mail through mail 2 only",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoMail->setChecked(true);
             p.EditSearchConditionUserInfoMail->setText("HANAKO");
         },
         {"ABC"}},
        {"mail 1 or mail 2",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoMail->setChecked(true);
             // "example.com" is in xABCx's mail 1 and in both of u3's mails but in neither of
             // ABC's, so a match in either mail is enough.
             p.EditSearchConditionUserInfoMail->setText("example.com");
         },
         {"xABCx", "u3"}},
        {"card ID matches exactly its owner",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoCardID->setChecked(true);
             // The card condition is a combo box filled with stored cards; its text is matched
             // against the whole card ID.
             p.CBSearchConditionUserInfoCardID->setCurrentText("0000000000000002");
         },
         {"ABC"}},
        {"every ticked condition must hold",
         [](TTabSheetUserInfo& p) {
             p.ChkBSearchConditionUserInfoUserID->setChecked(true);
             p.EditSearchConditionUserInfoUserID->setText("abc");
             p.ChkBSearchConditionUserInfoMail->setChecked(true);
             p.EditSearchConditionUserInfoMail->setText("yamada");
         },
         {"xABCx"}},
    };
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // The card list starts with the two cards of xABCx and ABC; u3 has none.
        EXPECT_EQ(page.CBSearchConditionUserInfoCardID->count(), 2) << "users without a card are left out";
        for (const SearchCase& c : cases) {
            SCOPED_TRACE(c.what);
            // InitUserInfoTab unticks and empties every condition, so only the case's own setting
            // applies.
            page.InitUserInfoTab();
            c.set(page);
            page.ImgBtnSearchUserInfo->clicked();
            EXPECT_EQ(ListedIDs(), c.expected);
            EXPECT_EQ(FormConfig->lblSearchResultCountUserInfo->text(),
                      QString::number(c.expected.size()) + "件");
            EXPECT_EQ(page.UserListModel()->rowCount(), c.expected.size());
        }
        // The ticked boxes enable their inputs; the opening state has them all disabled.
        page.InitUserInfoTab();
        EXPECT_FALSE(page.EditSearchConditionUserInfoMail->isEnabled());
        EXPECT_FALSE(page.CBSearchConditionUserInfoCardID->isEnabled());
        page.ChkBSearchConditionUserInfoMail->setChecked(true);
        EXPECT_TRUE(page.EditSearchConditionUserInfoMail->isEnabled());
    });
}

TEST_F(UserPageTest, RowsShowGroupNamesLookedUpWhenDrawn)
{
    InsideConfig([&] {
        const TUserListModel& model = *UserPage().UserListModel();
        // Group names are looked up when a cell is drawn: the rename below shows at once, without
        // a refresh.
        EXPECT_EQ(model.CellText(0, TUserListModel::ColGroup), QStringLiteral("1組"));
        EXPECT_EQ(model.CellText(2, TUserListModel::ColGroup), QString()) << "unknown group: empty";
        EXPECT_EQ(model.CellText(1, TUserListModel::ColMail_2), QStringLiteral("hanako@example.jp"));
        // Row 3 lies past the three users and gives an empty text rather than failing.
        EXPECT_EQ(model.CellText(3, 0), QString()) << "a row outside the list gives nothing";
        // Item 0 of the group list is "未設定", so item 1 is "1組", the group of row 0.
        Recorder().ThGroupInfoManager()->GetItem(1)->SetGroupName(QStringLiteral("3組"));
        EXPECT_EQ(model.CellText(0, TUserListModel::ColGroup), QStringLiteral("3組"));
        EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("メール１"));
    });
}

TEST_F(UserPageTest, OneDirectionFlagServesEveryColumnAndTheSelectionFollowsItsUser)
{
    AddUser(QStringLiteral("abd"), QStringLiteral("あべ"), {}, {}, {}, 0);
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // The first click on a column after opening sets the flag to ascending.
        page.LVUserInfoListColumnClick(TUserListModel::ColUserName);
        EXPECT_TRUE(page.SortOrderUserInfoList());
        const QStringList ascending = ListedIDs();
        EXPECT_EQ(ascending.first(), QStringLiteral("abd")) << "hiragana before kanji";
        page.LVUserInfoListColumnClick(TUserListModel::ColUserName);
        QStringList reversed = ascending;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(ListedIDs(), reversed);

        // Name, then ID: the flag flips again, so IDs come descending (case ignored).
        page.LVUserInfoListColumnClick(TUserListModel::ColUserName);
        SelectIDs({QStringLiteral("ABC")});
        page.LVUserInfoListColumnClick(TUserListModel::ColUserID);
        EXPECT_EQ(ListedIDs(), (QStringList{"xABCx", "u3", "abd", "ABC"}));
        // ABC was selected before the sort and is now on the last row, so both the selection and
        // the current index follow the user.
        EXPECT_EQ(page.SelectedRows(), QList<int>{3}) << "the selected user moved with its row";
        EXPECT_EQ(page.LVUserInfoList->currentIndex().row(), 3);

        // A search keeps the column and direction.
        page.ImgBtnSearchUserInfo->clicked();
        EXPECT_EQ(ListedIDs(), (QStringList{"xABCx", "u3", "abd", "ABC"}));

        // The header's own click runs the same handler.
        page.LVUserInfoList->horizontalHeader()->sectionClicked(TUserListModel::ColUserID);
        EXPECT_EQ(ListedIDs(), (QStringList{"ABC", "abd", "u3", "xABCx"}));
    });
    // Every opening starts without sort: stored order, first click ascending.
    InsideConfig([&] {
        // A new opening has no sorted column and the flag unset, so the next click sets it to
        // ascending.
        EXPECT_EQ(UserPage().LastSortColumn(), -1);
        EXPECT_FALSE(UserPage().SortOrderUserInfoList());
        EXPECT_EQ(ListedIDs(), (QStringList{"xABCx", "ABC", "u3", "abd"}));
    });
}

// A list of thousands of users is left with one Tab or Shift+Tab, not one press per cell; the
// arrow keys move from row to row.
TEST_F(UserPageTest, TabLeavesTheListAndArrowsMoveInIt)
{
    InsideConfig([&] {
        QTableView& list = *UserPage().LVUserInfoList;
        AdminTest::ExpectTabLeavesAndArrowsMove(list);
    });
}

TEST_F(UserPageTest, AddingAUserStoresItSelectsItAndKeepsTheMailCondition)
{
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // A successful add unticks the ID condition and leaves the mail condition and its text as
        // they were.
        page.ChkBSearchConditionUserInfoUserID->setChecked(true);
        page.ChkBSearchConditionUserInfoMail->setChecked(true);
        page.EditSearchConditionUserInfoMail->setText("new");
        // The first try names an existing ID; the second goes in.
        Modals->Queue(SubmitUser({"ABC", "新入生", "2組", "", "", ""}));
        page.ImgBtnAddUserInfo->clicked();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"入力されたユーザーIDは既に存在します"});
        EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 3);

        Seam->Clear();
        Modals->Queue(SubmitUser({"n1", "新入生", "2組", "00000000000000AA", "new@example.com", ""}));
        page.ImgBtnAddUserInfo->clicked();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"追加しました"});
        const TThUserInfo* stored = StoredUser("n1");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->UserName(), QStringLiteral("新入生"));
        EXPECT_EQ(stored->GroupID(), class2);
        EXPECT_EQ(stored->CardID(), QStringLiteral("00000000000000AA"));
        EXPECT_FALSE(page.ChkBSearchConditionUserInfoUserID->isChecked());
        EXPECT_TRUE(page.ChkBSearchConditionUserInfoMail->isChecked())
            << "the mail condition keeps its state";
        // The list shows only n1, because the kept mail condition "new" matches its address and no
        // other user's.
        EXPECT_EQ(ListedIDs(), QStringList{"n1"});
        EXPECT_EQ(page.SelectedRows(), QList<int>{0});
        // The card list now has n1's card as a third entry.
        EXPECT_EQ(page.CBSearchConditionUserInfoCardID->count(), 3);
    });
}

TEST_F(UserPageTest, EditingReplacesTheStoredFieldsAndEmptiesThePassword)
{
    StoredUser("ABC")->SetPassword(QStringLiteral("old secret"));
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // Clicking with no selection, with two selected, and double-clicking with three selected
        // each give the same one-user message, three in all.
        page.ImgBtnEditUserInfo->clicked();
        SelectIDs({"ABC", "u3"});
        page.ImgBtnEditUserInfo->clicked();
        SelectIDs({"ABC", "u3", "xABCx"});
        page.LVUserInfoListDblClick();
        EXPECT_EQ(Seam->MessageTexts(), QStringList(3, "編集するユーザーをリストから１つ選択してください"));

        Seam->Clear();
        SelectIDs({"ABC"});
        Modals->Queue([] {
            EXPECT_EQ(FormEditUserInfo->InputMode(), imEdit);
            EXPECT_FALSE(FormEditUserInfo->EditUserID->isEnabled());
            EXPECT_EQ(FormEditUserInfo->CBGroup->currentText(), QStringLiteral("2組"));
            EXPECT_EQ(FormEditUserInfo->lblCardID->text(), QStringLiteral("0000000000000002"));
            // In edit mode the title and the disabled ID edit show the mode, while the group and
            // the card come from the stored user.
            EXPECT_EQ(FormEditUserInfo->windowTitle(), QStringLiteral("ユーザ情報 - 編集 - "));
            SubmitUser({"", "佐藤花子", "1組", "0000000000000002", "hanako@example.jp", "x@example.jp"})();
        });
        page.LVUserInfoListDblClick();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"編集しました"});
        const TThUserInfo* stored = StoredUser("ABC");
        EXPECT_EQ(stored->GroupID(), class1);
        EXPECT_EQ(stored->Mail_1(), QStringLiteral("hanako@example.jp"));
        EXPECT_EQ(stored->Mail_2(), QStringLiteral("x@example.jp"));
        // An edit that changes other fields stores the user without its earlier password.
        EXPECT_TRUE(stored->Password().isEmpty());
        // ABC is still on row 1 in stored order and stays selected after the edit.
        EXPECT_EQ(page.SelectedRows(), QList<int>{1});

        // Cancel changes nothing.
        Seam->Clear();
        Modals->Queue([] {
            FormEditUserInfo->EditUserName->setText("changed");
            // Cancel closes with no message and leaves the stored name as it was.
            FormEditUserInfo->ImgBtnCancelClick();
        });
        page.ImgBtnEditUserInfo->clicked();
        EXPECT_TRUE(Seam->MessageTexts().isEmpty());
        EXPECT_EQ(StoredUser("ABC")->UserName(), QStringLiteral("佐藤花子"));
    });
}

TEST_F(UserPageTest, DeletingAsksTwiceAndRemovesTheUsersWithTheirStampRecords)
{
    // The fixed clock makes the four records fall on the day the stamp-record page opens on.
    ClockGuard clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    auto addRecord = [&](const QString& id) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(id);
        w->SetWorkStartDateTime(DateTime::Now());
        Recorder().ThWorkTimeInfoManager()->Add(std::move(w));
    };
    // ABC gets two records, so a delete must remove every record of a user and not just one.
    for (const char* id : {"xABCx", "ABC", "u3", "ABC"})
        addRecord(QString::fromLatin1(id));
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        page.ImgBtnDeleteUserInfo->clicked();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"削除するユーザーをリストから選択してください"});

        // The stamp-record page opens on today's records: all four are listed.
        EXPECT_EQ(FormConfig->PreviewWorkTimeInfoManager().Count(), 4);
        SelectIDs({"xABCx", "ABC"});
        // An answer of No to the first question stops after one message; Yes then No stops after
        // two. Neither removes anything.
        for (const QList<bool>& answers : {QList<bool>{false}, QList<bool>{true, false}}) {
            Seam->Clear();
            Seam->QueueAnswers(answers);
            page.ImgBtnDeleteUserInfo->clicked();
            EXPECT_EQ(Seam->Messages().size(), answers.size());
            EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 3) << "No at either question stops";
            EXPECT_EQ(Recorder().ThWorkTimeInfoManager()->Count(), 4);
        }

        Seam->Clear();
        // Two Yes answers delete. The messages are the two questions followed by the result.
        Seam->QueueAnswers({true, true});
        page.ImgBtnDeleteUserInfo->clicked();
        EXPECT_EQ(Seam->MessageTexts(),
                  (QStringList{
                      "選択したユーザー情報及び打刻記録を全て削除してよろしいですか？",
                      "削除したデータは永久に失われます。\r\n処理を続ける場合は、「はい」を選択してください",
                      "削除しました"}));
        EXPECT_EQ(Seam->Messages().at(0).kind, TMessageKind::Question);
        EXPECT_EQ(Seam->Messages().at(1).kind, TMessageKind::Question);
        EXPECT_EQ(ListedIDs(), QStringList{"u3"});
        EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
        ASSERT_EQ(Recorder().ThWorkTimeInfoManager()->Count(), 1);
        EXPECT_EQ(Recorder().ThWorkTimeInfoManager()->GetItem(0)->UserID(), QStringLiteral("u3"));
        EXPECT_TRUE(page.SelectedRows().isEmpty());
        // u3, the one user left, has no card, so the card list empties.
        EXPECT_EQ(page.CBSearchConditionUserInfoCardID->count(), 0);
        // The stamp-record page is filtered again after the delete and holds only u3's record.
        ASSERT_EQ(FormConfig->PreviewWorkTimeInfoManager().Count(), 1)
            << "the stamp-record page was filtered again";
        EXPECT_EQ(FormConfig->PreviewWorkTimeInfoManager().GetItem(0)->UserID(), QStringLiteral("u3"));
    });
}

// In a shared folder another user planted "ユーザー情報.csv" as a link to a file of theirs:
// the export says it cannot create the file, and their file does not get the users' names,
// card IDs and addresses.
TEST_F(UserPageTest, CsvExportRefusesAnotherUsersLinkInASharedFolder)
{
    // The link has to be made under another user's ownership, which this process can do only as
    // root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root to be made";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath(QStringLiteral("theirs.txt"));
    const QString planted = dir.filePath(QStringLiteral("shared/ユーザー情報.csv"));
    ASSERT_TRUE(PlantOtherUsersLink(planted, theirs, "their own"));
    InsideConfig([&] {
        Seam->Clear();
        Seam->QueueFiles({planted});
        UserPage().ImgBtnUserInfoSaveToCSVClick();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{planted + QStringLiteral(" を作成できません: ") +
                                                    QStringLiteral("アクセスが拒否されました")});
    });
    // The export refused the path, so the file behind the link keeps its content.
    EXPECT_EQ(ReadBytes(theirs), QByteArray("their own"));
}

TEST_F(UserPageTest, CardIDListKeepsItsChoiceByMode)
{
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        QComboBox* combo = page.CBSearchConditionUserInfoCardID;
        // Opening fills the card list in the imInit mode, which selects the first entry.
        EXPECT_EQ(combo->currentIndex(), 0) << "imInit chooses the first";
        combo->setCurrentIndex(1);
        // xABCx loses its card, so refilling drops "…01" from the list. In imAdd mode the entry
        // with the text chosen before, "…02", stays chosen.
        StoredUser("xABCx")->SetCardID({});
        page.FillSearchCombos(imAdd);
        EXPECT_EQ(combo->currentText(), QStringLiteral("0000000000000002")) << "imAdd: the same text";
        AddUser("z", "z", "0000000000000009");
        // In imEdit mode the list keeps the same index after z's card is added, which is 0 here.
        page.FillSearchCombos(imEdit);
        EXPECT_EQ(combo->currentIndex(), 0) << "imEdit: the same index";
        StoredUser("ABC")->SetCardID({});
        // ABC's card is gone, so in imDelete mode the text chosen before no longer exists and the
        // first entry, z's card, is chosen.
        page.FillSearchCombos(imDelete);
        EXPECT_EQ(combo->currentText(), QStringLiteral("0000000000000009"))
            << "imDelete: the first when gone";
    });
}

struct CheckCase
{
    const char* what;
    bool editing; // edit the stored user "ABC" instead of adding
    Entries entries;
    // A non-empty message means the dialog must stay open with exactly that text.
    QString message; // empty: the dialog closes with OK
};

TEST_F(UserPageTest, DialogChecksInTheirOrder)
{
    // Several cases also fill fields that are wrong, such as a bad mail in the empty ID case. Only
    // the first failing check is reported, and its order here is the order the dialog checks in.
    const CheckCase cases[] = {
        {"ID empty", false, {"", "", "", "", "bad", ""}, "ユーザーIDが未入力です"},
        {"name empty", false, {"n1", "", "", "", "bad", ""}, "氏名が未入力です"},
        {"mail 1 format",
         false,
         {"n1", "名前", "", "", "bad", "also bad"},
         "メール１に入力されたメールアドレスが正しい形式ではありません"},
        {"mail 2 format",
         false,
         {"n1", "名前", "", "", "", "also bad"},
         "メール２に入力されたメールアドレスが正しい形式ではありません"},
        {"equal mails",
         false,
         {"n1", "名前", "", "", "a@example.com", "a@example.com"},
         "メール１とメール２に入力されたメールアドレスが重複しています"},
        {"mails differing in case pass", false, {"n1", "名前", "", "", "a@example.com", "A@example.com"}, ""},
        {"existing ID, exact",
         false,
         {"ABC", "名前", "", "", "", ""},
         "入力されたユーザーIDは既に存在します"},
        {"ID differing in case passes", false, {"abc", "名前", "", "", "", ""}, ""},
        {"existing card", false, {"n1", "名前", "", "0000000000000001", "", ""}, "既に存在するカードIDです"},
        {"an ID the data file cannot hold",
         false,
         {QStringLiteral("ab\U0001F600"), "名前", "", "", "", ""},
         "ユーザーIDに使用できない文字が含まれています"},
        {"an ID in code page 932 passes", false, {QStringLiteral("ｱｲｳ①"), "名前", "", "", "", ""}, ""},
        {"a name the data file cannot hold",
         false,
         {"n1", QString::fromUtf16(u"\U00020BB7野 花子"), "", "", "", ""},
         "氏名に使用できない文字が含まれています"},
        {"such a name on edit",
         true,
         {"", QString::fromUtf16(u"\U00020BB7野 花子"), "", "0000000000000002", "", ""},
         "氏名に使用できない文字が含まれています"},
        {"own card on edit passes", true, {"", "佐藤花子", "", "0000000000000002", "", ""}, ""},
        {"another user's card on edit",
         true,
         {"", "佐藤花子", "", "0000000000000001", "", ""},
         "既に存在するカードIDです"},
        {"no card on edit passes", true, {"", "佐藤花子", "", "", "", ""}, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        Seam->Clear();
        TThUserInfo user;
        // An edit case starts from a copy of ABC, so its own card is already on the user and is
        // not counted as another user's.
        if (c.editing)
            user = *StoredUser("ABC");
        Modals->Queue(SubmitUser(c.entries));
        // ShowModal returns 1 when OK closes the dialog and 2 when it is cancelled.
        const int result = FormEditUserInfo->ShowModal(user, Recorder(), true);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(Seam->MessageTexts().isEmpty()) << Seam->MessageTexts().join('|').toStdString();
            // On OK the dialog writes the inputs back into the user passed in.
            EXPECT_EQ(user.CardID(), c.entries.card);
            EXPECT_EQ(user.Mail_1(), c.entries.mail1);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(Seam->MessageTexts(), QStringList{c.message});
        }
    }
    // The dialog only fills the given user; storing is left to the page, so the register keeps its
    // three users and ABC's name.
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 3) << "the dialog itself stores nothing";
    EXPECT_EQ(StoredUser("ABC")->UserName(), QStringLiteral("佐藤花子"));
}

// A data file of an earlier version may hold two groups whose names it stores alike ("〜組"
// was added beside "～組" and both read back as "～組"). OK on an unchanged user keeps each user
// in its own group, and the dialog shows the group it belongs to.
TEST_F(UserPageTest, AnUnchangedUserKeepsItsGroupWhenTwoGroupsShareAName)
{
    // Two groups with the same name, IDs 3 and 4. They can be told apart only by ID, so a lookup
    // by name would move one of the users.
    const int first = AddGroup(QStringLiteral("～組"));
    const int second = AddGroup(QStringLiteral("～組"));
    AddUser(QStringLiteral("w1"), QStringLiteral("一人目"), {}, {}, {}, first);
    AddUser(QStringLiteral("w2"), QStringLiteral("二人目"), {}, {}, {}, second);
    InsideConfig([&] {
        const struct
        {
            QString id;
            int group;
            // The group list lists groups in stored order, so w1's group is on entry 3 and w2's on
            // entry 4.
            int line; // of the group list: 未設定, 1組, 2組, ～組, ～組
        } users[] = {{QStringLiteral("w1"), first, 3}, {QStringLiteral("w2"), second, 4}};
        for (const auto& u : users) {
            SCOPED_TRACE(u.id.toStdString());
            Seam->Clear();
            SelectIDs({u.id});
            int shownLine = -1;
            Modals->Queue([&] {
                shownLine = FormEditUserInfo->CBGroup->currentIndex();
                FormEditUserInfo->ImgBtnOKClick();
            });
            UserPage().ImgBtnEditUserInfo->clicked();
            EXPECT_EQ(Seam->MessageTexts(), QStringList{"編集しました"});
            EXPECT_EQ(shownLine, u.line);
            EXPECT_EQ(StoredUser(u.id)->GroupID(), u.group);
        }
    });
}

struct LongTextCase
{
    const char* what;
    TThUserInfo user; // holds one text longer than its edit lets one type
    QString shown;    // that text
    // A pointer to the dialog's edit that shows the long text, read through d->*edit.
    QLineEdit* TFormEditUserInfo::*edit;
};

// The CSV import takes IDs, names and mail addresses of any length. Such a user opens whole in
// the dialog, and a change of another field stores the long one unchanged: the ID still finds
// its user and its card is still its own.
TEST_F(UserPageTest, LongerImportedTextsOpenWholeAndAreKeptWhenUntouched)
{
    const QString longID = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString longName = QStringLiteral("寿限無寿限無五劫の擦り切れ海砂利水魚の水行末雲来末風来末");
    // 64 characters, "@", 188 characters and ".jp" make 256 characters.
    const QString longMail = QString(64, QLatin1Char('m')) + QStringLiteral("@") +
                             QString(188, QLatin1Char('d')) + QStringLiteral(".jp");
    ASSERT_EQ(longName.size(), 28);
    ASSERT_EQ(longMail.size(), 256); // the longest address the check takes; the edit types 255
    auto user = [](const QString& id, const QString& name, const QString& card, const QString& mail) {
        TThUserInfo u;
        u.SetUserID(id);
        u.SetUserName(name);
        u.SetCardID(card);
        u.SetMail_1(mail);
        return u;
    };
    const LongTextCase cases[] = {
        {"a 26-character ID of a user with a card",
         user(longID, QStringLiteral("長いID"), QStringLiteral("0000000000000026"), {}), longID,
         &TFormEditUserInfo::EditUserID},
        {"a 28-character name", user("long-name", longName, {}, {}), longName,
         &TFormEditUserInfo::EditUserName},
        {"a 256-character mail 1", user("long-mail", QStringLiteral("長いメール"), {}, longMail), longMail,
         &TFormEditUserInfo::EditMail_1},
    };
    for (const LongTextCase& c : cases)
        AddUser(c.user.UserID(), c.user.UserName(), c.user.CardID(), c.user.Mail_1(), {}, class1);

    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        for (const LongTextCase& c : cases) {
            SCOPED_TRACE(c.what);
            Seam->Clear();
            // FilterUserInfo rebuilds the list from the register before the selection by ID.
            page.FilterUserInfo();
            SelectIDs({c.user.UserID()});
            QString shown;
            QString afterTyping;
            Modals->Queue([&] {
                TFormEditUserInfo* d = FormEditUserInfo;
                QLineEdit* edit = d->*c.edit;
                shown = edit->text();
                Snapshot(d, QStringLiteral("user_dialog_long_") + c.user.UserID());
                // The ID edit is disabled in edit mode, so typing is tried only on the name and
                // mail edits.
                if (edit->isEnabled()) {
                    edit->setFocus();
                    QTest::keyClick(edit, Qt::Key_End);
                    QTest::keyClicks(edit, QStringLiteral("x"));
                }
                afterTyping = edit->text();
                d->EditMail_2->setText(QStringLiteral("new@example.jp"));
                d->ImgBtnOKClick();
                if (d->isVisible())
                    d->ImgBtnCancelClick();
            });
            page.ImgBtnEditUserInfo->clicked();
            EXPECT_EQ(shown, c.shown);
            // The text was already past the edit's length limit, so the typed character is not
            // taken.
            EXPECT_EQ(afterTyping, c.shown) << "typing does not make it longer";
            EXPECT_EQ(Seam->MessageTexts(), QStringList{"編集しました"});
            const TThUserInfo* stored = StoredUser(c.user.UserID());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->Mail_2(), QStringLiteral("new@example.jp")) << "the change reached the user";
            EXPECT_EQ(stored->UserName(), c.user.UserName());
            // The card check counts the user's own card as its own, so the edit passes and the
            // card stays.
            EXPECT_EQ(stored->CardID(), c.user.CardID());
            EXPECT_EQ(stored->Mail_1(), c.user.Mail_1());
            ASSERT_EQ(page.SelectedRows().size(), 1);
            // The one selected row must still hold this user, found through its unchanged ID.
            EXPECT_EQ(page.UserListModel()->index(page.SelectedRows().front(), 0).data().toString(),
                      c.user.UserID());
        }
    });
    // Three fixture users plus the three long ones.
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 6);
}

// What is typed stays within each edit's limit, also right after the dialog showed a longer
// stored text.
TEST_F(UserPageTest, TypingStopsAtEachEditsLimit)
{
    // An ID of 26 characters and a name of 28, both over their edits' limits, open first. The
    // empty dialog that follows then shows whether the limits were left raised.
    AddUser(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QString(28, QChar(0x540D)));
    TThUserInfo existing = *StoredUser("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Modals->Queue([] { FormEditUserInfo->ImgBtnCancelClick(); });
    FormEditUserInfo->ShowModal(existing, Recorder(), true);

    const struct
    {
        QLineEdit* TFormEditUserInfo::*edit;
        int limit;
    } limits[] = {{&TFormEditUserInfo::EditUserID, 15},
                  {&TFormEditUserInfo::EditUserName, 20},
                  {&TFormEditUserInfo::EditMail_1, 255},
                  {&TFormEditUserInfo::EditMail_2, 255}};
    TThUserInfo fresh;
    Modals->Queue([&] {
        for (const auto& l : limits) {
            QLineEdit* edit = FormEditUserInfo->*l.edit;
            edit->setFocus();
            // Five characters more than the limit are typed; the edit keeps exactly the limit.
            QTest::keyClicks(edit, QString(l.limit + 5, QLatin1Char('a')));
            EXPECT_EQ(edit->text().size(), l.limit) << edit->objectName().toStdString();
        }
        FormEditUserInfo->ImgBtnCancelClick();
    });
    EXPECT_EQ(FormEditUserInfo->ShowModal(fresh, Recorder(), false), 2);
}

TEST_F(UserPageTest, DialogOpensEmptyForAddAndShowsTheModeEverywhere)
{
    // An edit opening comes first, so the add opening must clear its fields, title and mode.
    TThUserInfo existing = *StoredUser("xABCx");
    Modals->Queue([] { FormEditUserInfo->ImgBtnCancelClick(); });
    FormEditUserInfo->ShowModal(existing, Recorder(), true);
    TThUserInfo fresh;
    Modals->Queue([&] {
        TFormEditUserInfo* d = FormEditUserInfo;
        EXPECT_EQ(d->InputMode(), imAdd);
        EXPECT_TRUE(d->EditUserID->text().isEmpty());
        EXPECT_TRUE(d->EditUserName->text().isEmpty());
        EXPECT_TRUE(d->lblCardID->text().isEmpty());
        EXPECT_EQ(d->CBGroup->currentText(), QStringLiteral("未設定"));
        // 未設定, 1組 and 2組; the group 99 that u3 points at is not listed.
        EXPECT_EQ(d->CBGroup->count(), 3);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("ユーザ情報 - 追加 - "));
        EXPECT_EQ(d->lblMsg_3->text(), QStringLiteral("カードがない場合は、未入力で追加してください"));
        EXPECT_EQ(d->ImgBtnOK->BaseName(), QStringLiteral("btn_config_add"));
        // No reader has been opened at this point, so the read button starts disabled.
        EXPECT_FALSE(d->ImgBtnReadCardInfo->isEnabled()) << "no reader at start-up";
        EXPECT_EQ(d->EditUserID->maxLength(), 15);
        EXPECT_EQ(d->EditUserName->maxLength(), 20);
        d->ImgBtnCancelClick();
    });
    EXPECT_EQ(FormEditUserInfo->ShowModal(fresh, Recorder(), false), 2);
}

TEST_F(UserPageTest, CardReadsThroughTheFileAndNoneReaders)
{
    QTemporaryDir dir;
    const QString cardFile = dir.filePath("card");
    // With a "file:" reader, the card ID is read from this file, and a missing file is read as no
    // card.
    CardReaderGuard reader(QStringLiteral("file:") + cardFile);
    TThUserInfo user;
    Modals->Queue([&] {
        TFormEditUserInfo* d = FormEditUserInfo;
        // A card on the reader.
        QFile f(cardFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789ABCDEF");
        f.close();
        d->ImgBtnReadCardInfoClick();
        EXPECT_EQ(d->lblCardID->text(), QStringLiteral("0123456789ABCDEF"));
        // Sounds records one entry per read: true for a success, false for a failure.
        EXPECT_EQ(Sounds, QList<bool>{true});
        EXPECT_TRUE(Seam->MessageTexts().isEmpty());
        // The delete button empties it.
        d->ImgBtnDeleteCardInfoClick();
        EXPECT_TRUE(d->lblCardID->text().isEmpty());
        // No card: the failure sound and message, the card ID emptied.
        d->lblCardID->setText("FFFFFFFFFFFFFFFF");
        QFile::remove(cardFile);
        Sounds.clear();
        d->ImgBtnReadCardInfoClick();
        EXPECT_TRUE(d->lblCardID->text().isEmpty());
        EXPECT_EQ(Sounds, QList<bool>{false});
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"読み取りに失敗しました"});
        d->ImgBtnCancelClick();
    });
    FormEditUserInfo->ShowModal(user, Recorder(), true);

    // A reader that cannot be opened: both messages, each with the failure sound.
    CardReaderGuard none(QStringLiteral("none"));
    Seam->Clear();
    Sounds.clear();
    Modals->Queue([&] {
        FormEditUserInfo->lblCardID->setText("FFFFFFFFFFFFFFFF");
        FormEditUserInfo->ImgBtnReadCardInfoClick();
        EXPECT_TRUE(FormEditUserInfo->lblCardID->text().isEmpty());
        FormEditUserInfo->ImgBtnCancelClick();
    });
    FormEditUserInfo->ShowModal(user, Recorder(), true);
    EXPECT_EQ(Seam->MessageTexts(),
              (QStringList{"カードリーダーが認識できません", "読み取りに失敗しました"}));
    EXPECT_EQ(Sounds, (QList<bool>{false, false}));
}

TEST_F(UserPageTest, PicturesOfThePageAndTheDialog)
{
    InsideConfig([&] {
        // A fixed window size keeps the snapshots comparable from run to run.
        FormConfig->resize(942, 645);
        FormConfig->ImgBtnMenuClick(1);
        UserPage().ChkBSearchConditionUserInfoMail->setChecked(true);
        SelectIDs({"ABC"});
        Snapshot(FormConfig, "user_page");
    });
    TThUserInfo user = *StoredUser("xABCx");
    Modals->Queue([&] {
        Snapshot(FormEditUserInfo, "user_dialog_edit");
        FormEditUserInfo->ImgBtnCancelClick();
    });
    FormEditUserInfo->ShowModal(user, Recorder(), true);
    TThUserInfo fresh;
    Modals->Queue([&] {
        Snapshot(FormEditUserInfo, "user_dialog_add");
        FormEditUserInfo->ImgBtnCancelClick();
    });
    // The edit opening comes first, so this picture also shows that an add opening clears what the
    // edit left.
    FormEditUserInfo->ShowModal(fresh, Recorder(), true);
}

} // namespace
