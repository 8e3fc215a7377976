// The group page and the group dialog driven as windows.
#include "AdminFixture.h"
#include "widgets/ImageButton.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

using namespace AdminTest;

namespace {

// Types the name into the group dialog, presses OK and cancels when the dialog stayed open.
std::function<void()> SubmitGroup(const QString& name)
{
    // The closure runs while the group dialog is shown modally, so it types the name and presses
    // OK before the page's action returns.
    return [name] {
        FormEditGroupInfo->EditGroupName->setText(name);
        FormEditGroupInfo->ImgBtnOKClick();
        // OK closes the dialog only for an accepted name. After a refusal the dialog stays visible
        // with its message shown, and Cancel ends it so the page's action returns and the next
        // case can start.
        if (FormEditGroupInfo->isVisible())
            FormEditGroupInfo->ImgBtnCancelClick();
    };
}

// Starts the group list with a gap: IDs 0, 1 and 3. The first group added therefore takes ID 2,
// which lets the cases show that new IDs fill gaps while the list keeps insertion order rather
// than ID order.
class GroupPageTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        AddGroup(QStringLiteral("1組")); // ID 1
        AddGroup(QStringLiteral("2組")); // ID 2
        AddGroup(QStringLiteral("A組")); // ID 3
        // Removing ID 2 leaves a free ID below the highest one, and the first add case expects
        // that ID to be reused.
        Recorder().DeleteGroupInfo(2);   // groups 0, 1, 3
        // u1 belongs to group 1, so group 1 cannot be deleted until the end of the first test
        // moves the user to group 0.
        AddUser("u1", "生徒", {}, {}, {}, 1);
    }

    // Reads the list box captions in display order. They are compared with the stored groups after
    // every action to check that the list box follows the group list.
    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < FormConfig->TabSheetGroupInfo->LBGroupList->count(); ++i)
            lines.append(FormConfig->TabSheetGroupInfo->LBGroupList->item(i)->text());
        return lines;
    }
    // Lists the stored groups as "ID:name" in the manager's order. For example, after the first
    // case this is 0:未設定, 1:1組, 3:A組, 2:4組, with the new ID 2 last.
    QStringList StoredNames()
    {
        QStringList names;
        for (const auto& g : *Recorder().ThGroupInfoManager())
            names.append(QString::number(g->GroupID()) + ":" + g->GroupName());
        return names;
    }
    // Selects by list row, not by group ID. Row 2 is group 3 (A組) while the list reads 未設定, 1組,
    // A組.
    void Select(int line) { GroupPage().LBGroupList->setCurrentRow(line); }
};

// Describes one user action on the group page and what it must leave behind. The cases run in
// order on one window, and each starts from the groups the case before it stored.
struct GroupCase
{
    const char* what;
    // 'a' add, 'e' edit, 'd' delete, 'D' double click
    char action;
    int line;      // selected line, -1 none
    QString typed; // the name typed into the dialog (add and edit)
    QStringList messages;
    QStringList stored; // "ID:name" of every group afterwards
};

TEST_F(GroupPageTest, AddRenameAndDeleteWithTheirRefusals)
{
    // The expected lists carry over from case to case: a refused action repeats the previous list
    // unchanged. Deleting row 3 removes ID 2, and the next add takes that freed ID (2:～組).
    const GroupCase cases[] = {
        {"a new group takes the smallest free ID and is listed last",
         'a',
         -1,
         "4組",
         {"追加しました"},
         {"0:未設定", "1:1組", "3:A組", "2:4組"}},
        {"the built-in name is refused",
         'a',
         -1,
         "未設定",
         {"既に存在するグループ名です"},
         {"0:未設定", "1:1組", "3:A組", "2:4組"}},
        {"an empty name is refused",
         'a',
         -1,
         "",
         {"グループ名が未入力です"},
         {"0:未設定", "1:1組", "3:A組", "2:4組"}},
        {"a name differing in letter case is accepted",
         'a',
         -1,
         "a組",
         {"追加しました"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"edit without a selection",
         'e',
         -1,
         "",
         {"編集するグループをリストから選択してください"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"the built-in group cannot be renamed",
         'e',
         0,
         "",
         {"このグループ名は編集できません"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"a double click on it says the same",
         'D',
         0,
         "",
         {"このグループ名は編集できません"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"its own name again passes",
         'e',
         2,
         "A組",
         {"編集しました"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"another group's name is refused",
         'e',
         2,
         "1組",
         {"既に存在するグループ名です"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"a new name the data file cannot hold is refused",
         'a',
         -1,
         QString::fromUtf16(u"\U00020BB7組"),
         {"グループ名に使用できない文字が含まれています"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"so is such a rename",
         'e',
         2,
         QString::fromUtf16(u"A組\U00020BB7"),
         {"グループ名に使用できない文字が含まれています"},
         {"0:未設定", "1:1組", "3:A組", "2:4組", "4:a組"}},
        {"a new name", 'D', 2, "三組", {"編集しました"}, {"0:未設定", "1:1組", "3:三組", "2:4組", "4:a組"}},
        {"delete without a selection",
         'd',
         -1,
         "",
         {"削除するグループをリストから選択してください"},
         {"0:未設定", "1:1組", "3:三組", "2:4組", "4:a組"}},
        {"the built-in group cannot be deleted",
         'd',
         0,
         "",
         {"このグループ名は削除できません"},
         {"0:未設定", "1:1組", "3:三組", "2:4組", "4:a組"}},
        {"a group a user belongs to cannot be deleted",
         'd',
         1,
         "",
         {"このグループ名を使用しているユーザーがいるため削除できません"},
         {"0:未設定", "1:1組", "3:三組", "2:4組", "4:a組"}},
        {"an unused group goes at once, without a question",
         'd',
         3,
         "",
         {"削除しました"},
         {"0:未設定", "1:1組", "3:三組", "4:a組"}},
        {"a name is kept as the data file gives it back",
         'a',
         -1,
         "〜組",
         {"追加しました"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組"}},
        {"a name the data file stores alike is refused",
         'a',
         -1,
         "～組",
         {"既に存在するグループ名です"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組"}},
        {"as it is typed again",
         'a',
         -1,
         "〜組",
         {"既に存在するグループ名です"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組"}},
        {"and as a rename",
         'e',
         1,
         "〜組",
         {"既に存在するグループ名です"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組"}},
        {"its own name in the other form passes",
         'e',
         4,
         "〜組",
         {"編集しました"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組"}},
        {"the yen sign is kept full-width",
         'a',
         -1,
         "¥組",
         {"追加しました"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組", "5:￥組"}},
        {"and is no backslash",
         'a',
         -1,
         "\\組",
         {"追加しました"},
         {"0:未設定", "1:1組", "3:三組", "4:a組", "2:～組", "5:￥組", "6:\\組"}},
    };
    // All cases share one open configuration window, so the same list box widget is checked
    // throughout.
    InsideConfig([&] {
        TTabSheetGroupInfo& page = GroupPage();
        EXPECT_EQ(Lines(), (QStringList{"未設定", "1組", "A組"}));
        for (const GroupCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Messages are cleared so each case compares only its own. Both the selection and the
            // current row are reset, because clearSelection alone leaves the current row set, and
            // a case with row -1 must really have no selection.
            Seam->Clear();
            page.LBGroupList->clearSelection();
            page.LBGroupList->setCurrentRow(-1);
            if (c.line >= 0)
                Select(c.line);
            // The dialog opens for every add, and for edit or double click only on a row past the
            // built-in group. With no selection, or on row 0, the page shows a message instead, so
            // nothing is queued for those cases.
            const bool opensDialog =
                (c.action == 'a') || ((c.action == 'e' || c.action == 'D') && c.line > 0);
            if (opensDialog)
                Modals->Queue(SubmitGroup(c.typed));
            switch (c.action) {
            case 'a':
                page.ImgBtnAddGroup->clicked();
                break;
            case 'e':
                page.ImgBtnEditGroup->clicked();
                break;
            case 'D':
                page.LBGroupListDblClick();
                break;
            case 'd':
                page.ImgBtnDeleteGroup->clicked();
                break;
            }
            EXPECT_EQ(Seam->MessageTexts(), c.messages);
            EXPECT_EQ(StoredNames(), c.stored);
            QStringList names;
            // Builds the expected list box rows from the stored names without the "ID:" prefix;
            // for example, "2:4組" gives "4組".
            for (const QString& s : c.stored)
                names.append(s.section(':', 1));
            EXPECT_EQ(Lines(), names) << "the list box follows the group list";
        }
        // Once the user moves to another group, its old group goes at once.
        StoredUser("u1")->SetGroupID(0);
        Seam->Clear();
        // Row 1 is group 1, which no longer has a user. It is deleted at once with only the
        // completion message.
        Select(1);
        page.ImgBtnDeleteGroup->clicked();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"削除しました"});
    });
}

// The import takes group names of any length; such a name opens whole, and OK without a change
// leaves it as it is, while typing is still limited to 20 characters.
TEST_F(GroupPageTest, ALongerImportedNameOpensWholeAndStaysUnchanged)
{
    // The name is 25 characters long, more than the dialog's 20-character input limit checked in
    // the last test.
    const QString longName = QStringLiteral("とても長いグループの名前がここに入ります二十五文字");
    ASSERT_EQ(longName.size(), 25);
    // AddGroup returns the new ID. ID 2 is the smallest free one, and appended after 0, 1 and 3
    // the group sits on list row 3.
    ASSERT_EQ(AddGroup(longName), 2); // listed on line 3
    InsideConfig([&] {
        Select(3);
        QString shown;
        QString afterTyping;
        // Runs inside the edit dialog: it records the text shown, tries to append one character at
        // the end, and presses OK with the name unchanged.
        Modals->Queue([&] {
            QLineEdit* edit = FormEditGroupInfo->EditGroupName;
            shown = edit->text();
            Snapshot(FormEditGroupInfo, "group_dialog_long_name");
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClicks(edit, QStringLiteral("x"));
            afterTyping = edit->text();
            FormEditGroupInfo->ImgBtnOKClick();
        });
        // The edit button opens the queued dialog for the selected row and returns after the
        // dialog's OK.
        GroupPage().ImgBtnEditGroup->clicked();
        EXPECT_EQ(shown, longName);
        EXPECT_EQ(afterTyping, longName) << "typing does not make it longer";
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"編集しました"});
        EXPECT_EQ(Recorder().ThGroupInfoManager()->GetGroupName(2), longName);

        // A new name is typed under the limit.
        Seam->Clear();
        // A group not taken from the list opens the dialog in add mode, as the next test shows by
        // its title.
        TThGroupInfo fresh;
        Modals->Queue([] {
            QTest::keyClicks(FormEditGroupInfo->EditGroupName, QString(25, QLatin1Char('g')));
            FormEditGroupInfo->ImgBtnOKClick();
        });
        // ShowModal returns 1 after OK and 2 after Cancel, as the next test expects. The 25 typed
        // keys leave 20 characters in the edit, and that is what the group stores.
        EXPECT_EQ(FormEditGroupInfo->ShowModal(fresh, Recorder()), 1);
        EXPECT_EQ(fresh.GroupName(), QString(20, QLatin1Char('g')));
    });
}

TEST_F(GroupPageTest, DialogShowsItsModeAndAPicture)
{
    // A fresh group opens the dialog in add mode, with the add picture on the OK button.
    TThGroupInfo fresh;
    Modals->Queue([&] {
        EXPECT_EQ(FormEditGroupInfo->windowTitle(), QStringLiteral("グループ情報 - 追加 - "));
        EXPECT_EQ(FormEditGroupInfo->ImgBtnOK->BaseName(), QStringLiteral("btn_config_add"));
        EXPECT_EQ(FormEditGroupInfo->EditGroupName->maxLength(), 20);
        Snapshot(FormEditGroupInfo, "group_dialog_add");
        FormEditGroupInfo->ImgBtnCancelClick();
    });
    EXPECT_EQ(FormEditGroupInfo->ShowModal(fresh, Recorder()), 2);
    // A copy of group 1 opens the dialog in edit mode with its name already filled in.
    TThGroupInfo existing = *Recorder().ThGroupInfoManager()->GetItem(1);
    Modals->Queue([&] {
        EXPECT_EQ(FormEditGroupInfo->windowTitle(), QStringLiteral("グループ情報 - 編集 - "));
        EXPECT_EQ(FormEditGroupInfo->ImgBtnOK->BaseName(), QStringLiteral("btn_config_edit"));
        EXPECT_EQ(FormEditGroupInfo->EditGroupName->text(), QStringLiteral("1組"));
        Snapshot(FormEditGroupInfo, "group_dialog_edit");
        FormEditGroupInfo->ImgBtnCancelClick();
    });
    EXPECT_EQ(FormEditGroupInfo->ShowModal(existing, Recorder()), 2);
    InsideConfig([&] {
        // Gives the page snapshot a fixed window size.
        FormConfig->resize(942, 645);
        FormConfig->ImgBtnMenuClick(2);
        // Row 1 is selected so the snapshot shows a selected group.
        Select(1);
        Snapshot(FormConfig, "group_page");
    });
}

} // namespace
