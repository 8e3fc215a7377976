// The CSV user import: files in the three encodings, the column choice, the numbered line
// checks, new groups, the all-or-nothing run, and the dialog with its preview, driven from the
// user page's import button through the file dialog seam.
#include "AdminFixture.h"
#include "TestFiles.h"
#include "TestGuards.h"
#include "admin/UserInfoImport.h"
#include "records/CodePage932.h"
#include "records/DateTime.h"
#include "records/ThStringList.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace AdminTest;

namespace {

TthStringList Lines(const QString& text)
{
    TthStringList list;
    list.SetTextStr(text);
    return list;
}

// ID, name, group, card, mail 1, mail 2 in columns 1 to 6.
TUserImportOptions AllColumns(bool header = false, bool newGroups = true)
{
    TUserImportOptions o;
    o.Columns = {0, 1, 2, 3, 4, 5};
    o.FirstLineDisregarded = header;
    o.RegistNewGroup = newGroups;
    return o;
}

class UserImportTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        class1 = AddGroup(QStringLiteral("1組"));
        AddUser("S1", "既存", "00000000000000AA", {}, {}, class1);
    }

    QStringList UserIDs()
    {
        QStringList ids;
        for (const auto& u : *Recorder().ThUserInfoManager())
            ids.append(u->UserID());
        return ids;
    }
    QStringList GroupNames()
    {
        QStringList names;
        for (const auto& g : *Recorder().ThGroupInfoManager())
            names.append(QString::number(g->GroupID()) + ":" + g->GroupName());
        return names;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes)) << path.toStdString();
        return path;
    }

    int class1 = 0;
    QTemporaryDir FDir;
};

// The text mixes a full-width digit and a circled number in a group name, a quoted name holding a
// comma, and empty card and mail fields. Each encoding below must bring back exactly these values.
TEST_F(UserImportTest, FilesInEveryEncodingImportTheirJapaneseText)
{
    const QString text = QStringLiteral("A1,山田太郎,３年①組,0000000000000001,taro@example.com,\r\n"
                                        "A2,\"佐藤, 花子\",1組,,,hanako@example.jp\r\n");
    // WriteBom puts the byte order mark in front of the text, so the two UTF-16 files differ only
    // in byte order and the loader must tell them apart by the mark.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16Bytes = utf16.encode(text);
    QStringEncoder utf16be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16beBytes = utf16be.encode(text);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"code page 932 without a mark", CodePage932::FromUnicode(text)},
        {"UTF-8 without a mark, as spreadsheets on Linux write it", text.toUtf8()},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE with a mark", utf16Bytes},
        {"UTF-16 BE with a mark", utf16beBytes},
    };
    // Every file is written to the same name in the temporary directory, so each pass overwrites
    // the bytes of the previous one.
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        Recorder().Clear();
        TthStringList csv;
        csv.LoadFromFile(WriteFile("users.csv", file.bytes));
        const TUserImportResult result = ImportUserInfo(csv, Recorder(), AllColumns());
        ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported) << result.Message.toStdString();
        EXPECT_EQ(result.AddedUsers, 2);
        EXPECT_EQ(StoredUser("A1")->UserName(), QStringLiteral("山田太郎"));
        EXPECT_EQ(StoredUser("A2")->UserName(), QStringLiteral("佐藤, 花子"));
        EXPECT_EQ(Recorder().ThGroupInfoManager()->GetGroupName(StoredUser("A1")->GroupID()),
                  QStringLiteral("３年①組"));
        EXPECT_EQ(Recorder().ThGroupInfoManager()->GetGroupName(StoredUser("A2")->GroupID()),
                  QStringLiteral("1組"));
        EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:３年①組", "2:1組"})) << "no other group";
        EXPECT_EQ(StoredUser("A2")->Mail_2(), QStringLiteral("hanako@example.jp"));
        // A card column that is empty on its line stays empty in the stored user and does not
        // become a placeholder value.
        EXPECT_TRUE(StoredUser("A2")->CardID().isEmpty());
        // No password column is chosen, so the imported users carry no password.
        EXPECT_TRUE(StoredUser("A1")->Password().isEmpty());
    }
}

// One refused run: the file text, the column choice and the whole message the run must return.
struct FailCase
{
    const char* what;
    QString file;
    TUserImportOptions options;
    QString message;
};

TEST_F(UserImportTest, RefusedAndFailedRunsLeaveTheRegisterAsItWas)
{
    // A stamp record whose user is gone stays whatever a failed run does with its ID.
    auto orphan = std::make_unique<TThWorkTimeInfo>();
    orphan->SetUserID("N1");
    orphan->SetWorkStartDateTime(DateTime::Now());
    // This record is counted after every case; a run that added N1 and then backed out must not
    // take N1's stamp record with it.
    Recorder().ThWorkTimeInfoManager()->Add(std::move(orphan));

    // A column index of -1 means the column is not chosen. That is checked before any line is
    // read, so the empty file in the cases gives the same message as a file with lines.
    TUserImportOptions noID = AllColumns();
    noID.Columns.UserID = -1;
    TUserImportOptions noName = AllColumns();
    noName.Columns.UserName = -1;
    const FailCase cases[] = {
        {"no user-ID column", "N1,a", noID, "ユーザーIDの列を選択してください"},
        {"no name column", "N1,a", noName, "氏名の列を選択してください"},
        {"an empty file has no column to choose", "", noID, "ユーザーIDの列を選択してください"},
        {"IDs differing only in case", "n1,a\r\nN1,b", AllColumns(),
         "CSVに重複するユーザーIDが含まれているため処理を続行できません"},
        {"card IDs differing only in case", "N1,a,,00ab\r\nN2,b,,00AB", AllColumns(),
         "CSVに重複するカードIDが含まれているため処理を続行できません"},
        {"each check with its line number, in order",
         "N1,a,,,,\r\n"
         ",a\r\n"
         "Ｎ3,a\r\n"
         "N4,a,,ｶｰﾄﾞ１\r\n"
         "N5,\r\n"
         "N6,a,,,bad\r\n"
         "N7,a,,,,bad\r\n"
         "S1,a\r\n"
         "N9,a,,00000000000000AA\r\n",
         AllColumns(),
         "2行目：ユーザーIDが未入力です\r\n"
         "3行目：ユーザーIDは半角英数で入力する必要があります\r\n"
         "4行目：カードIDは半角英数で入力する必要があります\r\n"
         "5行目：氏名が未入力です\r\n"
         "6行目：メール１の形式が正しくありません\r\n"
         "7行目：メール２の形式が正しくありません\r\n"
         "8行目：入力されたユーザーIDは既に存在します\r\n"
         "9行目：既に存在するカードIDです\r\n"},
        {"an empty line in the middle", "N1,a\r\n\r\nN3,c", AllColumns(),
         "2行目：ユーザーIDが未入力です\r\n"},
        {"a header line without the box ticked",
         "\"ユーザーＩＤ\",\"氏名\",\"グループ\",\"カードＩＤ\",\"メール１\",\"メール２\",\r\nN1,a",
         AllColumns(), "1行目：ユーザーIDは半角英数で入力する必要があります\r\n"},
    };
    // The snapshots are taken once, before the loop, so each case is compared with the register as
    // the fixture built it and not merely with the case before.
    const QStringList usersBefore = UserIDs();
    const QStringList groupsBefore = GroupNames();
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TthStringList csv = Lines(c.file);
        const TUserImportResult result = ImportUserInfo(csv, Recorder(), c.options);
        // Only "not imported" is required, because a refused column choice and failed lines may
        // report different outcomes.
        EXPECT_NE(result.Outcome, TUserImportOutcome::Imported);
        EXPECT_EQ(result.Message, c.message);
        EXPECT_EQ(UserIDs(), usersBefore);
        EXPECT_EQ(GroupNames(), groupsBefore);
        EXPECT_EQ(Recorder().ThWorkTimeInfoManager()->Count(), 1) << "the stamp record of N1 stays";
    }
}

// The data file keeps text in code page 932, which would store "𠮷" as "?". A line whose stored
// text holds such a character is refused with its number and the field; the run adds nothing.
TEST_F(UserImportTest, TextCodePage932CannotHoldRefusesItsLine)
{
    const QString lines = QStringLiteral("ID,名前,組,カード,メール1,メール2\r\n"
                                         "N1,𠮷野 花子,1組\r\n"
                                         "N2,髙橋 二郎,𠮷組\r\n"
                                         "N3,三郎,𠮷組\r\n"
                                         "N4,四郎,,,\"\"\"𠮷\"\"@example.com\"\r\n"
                                         "N5,五郎,,,,\"\"\"𠮷\"\"@example.com\"\r\n"
                                         "N6,～六郎①,３年①組,,\"\"\"山田\"\"@example.com\"\r\n");
    // The file is written as UTF-8 without a mark and loaded through LoadFromFile, so the
    // characters outside code page 932 reach the import as real Unicode.
    TthStringList csv;
    csv.LoadFromFile(WriteFile("utf8.csv", lines.toUtf8()));
    // Row and column are zero-based: row 1 is the N1 line after the header, and column 1 is its
    // name. The assertion guards that the surrogate pair survived loading, so the refusals below
    // are the import's own.
    ASSERT_EQ(csv.GetColString(1, 1), QStringLiteral("𠮷野 花子"));
    const QStringList usersBefore = UserIDs();
    const QStringList groupsBefore = GroupNames();

    TUserImportResult result = ImportUserInfo(csv, Recorder(), AllColumns(true));
    EXPECT_EQ(result.Outcome, TUserImportOutcome::Failed);
    // Errors has one entry per refused line, naming the first field that holds such a character.
    // N2's "髙" passes and only its group is refused.
    EXPECT_EQ(result.Errors, (QStringList{"2行目：氏名に使用できない文字が含まれています",
                                          "3行目：グループに使用できない文字が含まれています",
                                          "4行目：グループに使用できない文字が含まれています",
                                          "5行目：メール１に使用できない文字が含まれています",
                                          "6行目：メール２に使用できない文字が含まれています"}));
    EXPECT_EQ(UserIDs(), usersBefore);
    EXPECT_EQ(GroupNames(), groupsBefore);

    // The checks keep their order: an empty name is reported before the group.
    result = ImportUserInfo(Lines("N1,,𠮷組\r\n"), Recorder(), AllColumns());
    EXPECT_EQ(result.Errors, QStringList{"1行目：氏名が未入力です"});

    // A group text that is only looked up, never stored, refuses nothing.
    result =
        ImportUserInfo(Lines("N2,髙橋 二郎,𠮷組\r\nN6,～六郎①,３年①組,,\"\"\"山田\"\"@example.com\"\r\n"),
                       Recorder(), AllColumns(false, false));
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported) << result.Message.toStdString();
    // With new groups off, a group name found nowhere puts the user in group 0, the "未設定" group,
    // and nothing is added to the group list.
    EXPECT_EQ(StoredUser("N2")->GroupID(), 0);
    EXPECT_EQ(StoredUser("N2")->UserName(), QStringLiteral("髙橋 二郎"));
    EXPECT_EQ(StoredUser("N6")->UserName(), QStringLiteral("～六郎①"));
    // Inside a quoted field a doubled quote reads as one quote, so the stored address starts with
    // a plain quote character.
    EXPECT_EQ(StoredUser("N6")->Mail_1(), QStringLiteral("\"山田\"@example.com"));
    EXPECT_EQ(GroupNames(), groupsBefore);
}

TEST_F(UserImportTest, TenErrorsAreShownAndTheRestCounted)
{
    // 9 and 10 stay within the ten errors the message lists; 12 goes over it by two.
    for (const int failing : {9, 10, 12}) {
        SCOPED_TRACE(failing);
        QString file = "OK1,a\r\n";
        for (int i = 0; i < failing; ++i)
            file += QStringLiteral("E%1,\r\n").arg(i);
        const TUserImportResult result = ImportUserInfo(Lines(file), Recorder(), AllColumns());
        EXPECT_EQ(result.Outcome, TUserImportOutcome::Failed);
        // Errors keeps every failure, while the message stops at ten.
        EXPECT_EQ(result.Errors.size(), failing);
        QString expected;
        for (int i = 0; i < std::min(failing, 10); ++i)
            expected += QString::number(i + 2) + "行目：氏名が未入力です\r\n";
        if (failing > 10)
            expected += "\r\n他" + QString::number(failing - 10) + "件のエラーがあります";
        EXPECT_EQ(result.Message, expected);
        EXPECT_EQ(UserIDs(), QStringList{"S1"});
    }
}

TEST_F(UserImportTest, NewGroupsByTheChosenOption)
{
    // Free IDs: 2 is the smallest (0 and 1 are taken).
    const QString file = "H,h,g\r\nN1,a,新組\r\nN2,b,新組\r\nN3,c,新組\r\nN4,d,\"  \"\r\nN5,e,1組\r\n";
    ImportUserInfo(Lines(file + "N6,\r\n"), Recorder(), AllColumns(true));
    EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:1組"})) << "a failed run removes the group it made";
    EXPECT_EQ(UserIDs(), QStringList{"S1"});

    // With new groups off, the same file succeeds: "新組" is looked up, not found, and its users go
    // to group 0.
    TUserImportResult result = ImportUserInfo(Lines(file), Recorder(), AllColumns(true, false));
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported);
    EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:1組"}));
    EXPECT_EQ(StoredUser("N1")->GroupID(), 0) << "an unknown group goes to 未設定";
    EXPECT_EQ(StoredUser("N4")->GroupID(), 0);
    // A name that matches an existing group is used under either option.
    EXPECT_EQ(StoredUser("N5")->GroupID(), class1);
    EXPECT_EQ(StoredUser("H"), nullptr) << "the header line";

    Recorder().Clear();
    result = ImportUserInfo(Lines(file), Recorder(), AllColumns(true, true));
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported);
    EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:新組", "2:1組"})) << "three lines, one group";
    // N1 to N3 name the same new group and all land in group 1; the name is made once and then
    // found.
    EXPECT_EQ(StoredUser("N3")->GroupID(), 1);
    EXPECT_EQ(StoredUser("N4")->GroupID(), 0) << "spaces only: 未設定 under both options";
}

// Group names are looked up as the data file stores them: "〜組" is the group "～組" whether it
// was made by this run, an earlier one, or the group page, also after a save and a load.
TEST_F(UserImportTest, GroupNamesTheDataFileStoresAlikeAreOneGroup)
{
    const QString path = FDir.filePath(QStringLiteral("access.dat"));
    // The two lines write the group with different tilde characters. The expected list holds a
    // single "～組" with ID 2, the form in which code page 932 reads both back.
    TUserImportResult result = ImportUserInfo(Lines(QStringLiteral("wd001,波〜ダッシュ,〜組,,,\r\n"
                                                                   "wd002,波～ダッシュ,～組,,,\r\n")),
                                              Recorder(), AllColumns());
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported) << result.Message.toStdString();
    EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:1組", "2:～組"}));
    // The save and the load make the next lookups run against names read back from the data file
    // and not against the strings held in memory.
    ASSERT_TRUE(Recorder().SaveToFile(path));
    ASSERT_TRUE(Recorder().LoadFromFile(path));

    // Under both options "〜組" must resolve to the existing group 2: with new groups on it is not
    // made a second time, and with new groups off it does not fall to group 0.
    for (const bool newGroups : {true, false}) {
        SCOPED_TRACE(newGroups);
        const QString id = newGroups ? QStringLiteral("wd003") : QStringLiteral("wd004");
        result = ImportUserInfo(Lines(id + QStringLiteral(",二人目,〜組,,,\r\n")), Recorder(),
                                AllColumns(false, newGroups));
        ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported) << result.Message.toStdString();
        EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:1組", "2:～組"}));
        EXPECT_EQ(StoredUser(id)->GroupID(), 2);
    }
    EXPECT_EQ(StoredUser("wd001")->GroupID(), 2);
    EXPECT_EQ(StoredUser("wd002")->GroupID(), 2);
    // The user name is stored in the same read-back form as the group name.
    EXPECT_EQ(StoredUser("wd001")->UserName(), QStringLiteral("波～ダッシュ"));

    // A name the code page cannot hold is no "?" group: the line is refused.
    AddGroup(QStringLiteral("?組"));
    result = ImportUserInfo(Lines(QStringLiteral("x1,名前,𠮷組,,,\r\n")), Recorder(), AllColumns());
    EXPECT_EQ(result.Errors, QStringList{"1行目：グループに使用できない文字が含まれています"});
}

TEST_F(UserImportTest, HeaderOnlyAndColumnsBeyondTheFile)
{
    // A file holding only its skipped header is a successful run that adds no users, not a
    // failure.
    TUserImportResult result = ImportUserInfo(Lines("ID,Name\r\n"), Recorder(), AllColumns(true));
    EXPECT_EQ(result.Outcome, TUserImportOutcome::Imported);
    EXPECT_EQ(result.AddedUsers, 0);

    TUserImportOptions mail10 = AllColumns();
    // Index 9 lies past the six fields of the line below; a column the line lacks reads as empty
    // and is not an error.
    mail10.Columns.Mail_1 = 9; // "10列目"
    mail10.Columns.Mail_2 = -1;
    result = ImportUserInfo(Lines("N1,a,,,x,y\r\n"), Recorder(), mail10);
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported);
    EXPECT_TRUE(StoredUser("N1")->Mail_1().isEmpty());
}

// The whole path: the page's button, the open-file dialog, the dialog's column lists, preview
// and options, the import and the page refreshed.
TEST_F(UserImportTest, DialogFromThePageButton)
{
    // The file is code page 932 without a mark and has three lines, the first a header; the loader
    // must still read it as Japanese.
    const QString path =
        WriteFile("school.csv",
                  CodePage932::FromUnicode(QStringLiteral("ID,名前,組,カード,メール1,メール2\r\n"
                                                          "N1,一郎,新組,0000000000000011,a@example.com,\r\n"
                                                          "N2,二郎,,,,\r\n")));
    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // The ID condition is ticked here so the import's success can be seen unticking it below.
        page.ChkBSearchConditionUserInfoUserID->setChecked(true);
        // QueueFiles answers the next file dialog with this path, and Modals->Queue runs its body
        // while the import dialog is showing modally.
        Seam->QueueFiles({path});
        Modals->Queue([&] {
            TFormImportUserInfo* d = FormImportUserInfo;
            EXPECT_EQ(Seam->FileDialogs().size(), 1);
            EXPECT_EQ(Seam->FileDialogs().value(0).kind, TFileDialogKind::Open);
            // The page counter shows the one-based line index over the line count, so the header
            // line is page 1 of 3.
            EXPECT_EQ(d->LblPageCount->text(), QStringLiteral("1/3"));
            // The ID list holds "未選択" plus one entry per column of the file's six, giving 7
            // entries; the mail lists instead keep ten columns regardless of the file.
            EXPECT_EQ(d->CBUserID->count(), 7);
            EXPECT_EQ(d->CBUserID->itemText(6), QStringLiteral("06列目"));
            EXPECT_EQ(d->CBMail_1->count(), 11) << "the mail lists always offer ten columns";
            EXPECT_EQ(d->CBMail_1->itemText(10), QStringLiteral("10列目"));
            // With no column chosen, the preview fields stay empty even though a line is shown.
            EXPECT_TRUE(d->EditUserID->text().isEmpty());
            d->CBUserID->setCurrentIndex(1);
            d->CBUserName->setCurrentIndex(2);
            d->CBGroup->setCurrentIndex(3);
            d->CBCardID->setCurrentIndex(4);
            d->CBMail_1->setCurrentIndex(5);
            // The preview shows page 1, which is the header line, so the ID field shows its header
            // text.
            EXPECT_EQ(d->EditUserID->text(), QStringLiteral("ID"));
            // Stepping wraps around both ways.
            d->ImgBtnPrev->clicked();
            EXPECT_EQ(d->LblPageCount->text(), QStringLiteral("3/3"));
            EXPECT_EQ(d->EditUserName->text(), QStringLiteral("二郎"));
            // Two steps forward from 3/3 wrap to 1/3 and then reach 2/3, the N1 line.
            d->ImgBtnNext->clicked();
            d->ImgBtnNext->clicked();
            EXPECT_EQ(d->EditGroup->text(), QStringLiteral("新組"));
            EXPECT_EQ(d->EditMail_1->text(), QStringLiteral("a@example.com"));
            Snapshot(d, "import_dialog");
            // Without the header box the header fails and the dialog stays open.
            d->ImgBtnImportClick();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(Seam->MessageTexts(),
                      QStringList{"1行目：カードIDは半角英数で入力する必要があります\r\n"});
            // Clearing the captured messages lets the next expectation see only what the second
            // import shows.
            Seam->Clear();
            d->CBFirstLineDisregarded->setChecked(true);
            d->ImgBtnImportClick();
        });
        page.ImgBtnUserInfoLoadFromCSV->clicked();
        // The success message comes from the page after the dialog has closed, not from inside the
        // modal body.
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"インポートしました"});
        EXPECT_EQ(ListedIDs(), (QStringList{"S1", "N1", "N2"})) << "the ID condition was unticked";
        EXPECT_FALSE(page.ChkBSearchConditionUserInfoUserID->isChecked());
        // The card list holds the cards of S1 and N1; N2 has none.
        EXPECT_EQ(page.CBSearchConditionUserInfoCardID->count(), 2);
        // The group page now lists 未設定, 1組 and the new "新組".
        EXPECT_EQ(GroupPage().LBGroupList->count(), 3) << "the group list was refilled";

        // The next opening keeps the header box, the group option and the mail lists.
        Seam->Clear();
        Seam->QueueFiles({path});
        Modals->Queue([&] {
            TFormImportUserInfo* d = FormImportUserInfo;
            // The header box, the group option and the mail column choice carry over to the next
            // opening, while the line index goes back to 0.
            EXPECT_TRUE(d->CBFirstLineDisregarded->isChecked());
            EXPECT_TRUE(d->RBRegistNewGroup->isChecked());
            EXPECT_EQ(d->CBMail_1->currentIndex(), 5);
            EXPECT_EQ(d->CBUserID->currentIndex(), 0) << "the other lists start on 未選択";
            EXPECT_EQ(d->CsvIndex(), 0);
            d->ImgBtnCancelClick();
        });
        page.ImgBtnUserInfoLoadFromCSV->clicked();
        EXPECT_TRUE(Seam->MessageTexts().isEmpty());

        // Cancelling the file dialog does nothing; a file that cannot be read ends in the error box.
        Seam->Clear();
        // With no file queued, the file dialog returns nothing; the page treats this as a cancel
        // and shows no message.
        page.ImgBtnUserInfoLoadFromCSV->clicked();
        EXPECT_TRUE(Seam->MessageTexts().isEmpty());
        Seam->QueueFiles({FDir.filePath("missing.csv")});
        page.ImgBtnUserInfoLoadFromCSV->clicked();
        ASSERT_EQ(Seam->Messages().size(), 1);
        EXPECT_EQ(Seam->Messages().at(0).kind, TMessageKind::Error);
    });
}

// A UTF-8 file without a mark, as LibreOffice writes it, through the page's button: the preview
// shows its names as written, and a name code page 932 cannot hold stops the import in the box.
TEST_F(UserImportTest, Utf8FileWithoutMarkThroughTheDialog)
{
    // The lines end in a bare "\n" and carry no mark. U1's name uses "髙", which code page 932
    // holds; U2's name does not.
    const QString path =
        WriteFile("libreoffice.csv", QStringLiteral("ユーザーID,氏名,グループ,カードID\n"
                                                    "U1,髙橋 一郎,２年３組,0000000000000021\n"
                                                    "U2,𠮷野 花子,２年３組,\n")
                                         .toUtf8());
    InsideConfig([&] {
        Seam->QueueFiles({path});
        Modals->Queue([&] {
            TFormImportUserInfo* d = FormImportUserInfo;
            d->CBUserID->setCurrentIndex(1);
            d->CBUserName->setCurrentIndex(2);
            d->CBGroup->setCurrentIndex(3);
            d->CBCardID->setCurrentIndex(4);
            d->CBFirstLineDisregarded->setChecked(true);
            d->RBRegistNewGroup->setChecked(true);
            d->ImgBtnNext->clicked();
            // Ticking the header box does not move the preview: page 2 is still the second line of
            // the file.
            EXPECT_EQ(d->LblPageCount->text(), QStringLiteral("2/3"));
            EXPECT_EQ(d->EditUserName->text(), QStringLiteral("髙橋 一郎"));
            EXPECT_EQ(d->EditGroup->text(), QStringLiteral("２年３組"));
            Snapshot(d, "import_dialog_utf8");
            d->ImgBtnImportClick();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(Seam->MessageTexts(), QStringList{"3行目：氏名に使用できない文字が含まれています\r\n"});
            d->ImgBtnNext->clicked();
            // The preview shows the name as read from the file, not in its code-page form.
            EXPECT_EQ(d->EditUserName->text(), QStringLiteral("𠮷野 花子"));
            Snapshot(d, "import_dialog_utf8_refused_line");
            d->ImgBtnCancelClick();
        });
        UserPage().ImgBtnUserInfoLoadFromCSV->clicked();
    });
    EXPECT_EQ(UserIDs(), QStringList{"S1"});
    // U1's line would have made "２年３組" with new groups on; the failed run removed it again.
    EXPECT_EQ(GroupNames(), (QStringList{"0:未設定", "1:1組"})) << "the new group went with the run";
}

TEST_F(UserImportTest, EmptyFileStepsToMinusOneAndBack)
{
    // An empty list gives a dialog with no lines and columns, which exercises the boundaries of
    // the index and the column lists.
    TthStringList empty;
    Modals->Queue([] {
        TFormImportUserInfo* d = FormImportUserInfo;
        // Index 0 over 0 lines still shows as page 1, and stepping back to -1 shows 0/0.
        EXPECT_EQ(d->LblPageCount->text(), QStringLiteral("1/0"));
        d->SBtnCsvIndexChange(-1);
        EXPECT_EQ(d->CsvIndex(), -1);
        EXPECT_EQ(d->LblPageCount->text(), QStringLiteral("0/0"));
        d->SBtnCsvIndexChange(1);
        EXPECT_EQ(d->CsvIndex(), 0);
        EXPECT_TRUE(d->EditUserID->text().isEmpty());
        // With no columns, the ID list holds only its "未選択" entry.
        EXPECT_EQ(d->CBUserID->count(), 1);
        // Importing with no ID column refuses with the column message and leaves the dialog open;
        // the cancel then ends it.
        d->ImgBtnImportClick();
        d->ImgBtnCancelClick();
    });
    // ShowModal returns 2 when the dialog is cancelled.
    EXPECT_EQ(FormImportUserInfo->ShowModal(empty, Recorder()), 2);
    EXPECT_EQ(Seam->MessageTexts(), QStringList{"ユーザーIDの列を選択してください"});
}

} // namespace

namespace {

// The user CSV the page's export button writes, imported into an empty register with the
// header box ticked, gives the same users with the same group names.
TEST_F(UserImportTest, ExportedUserCsvImportsBackIntoAnEmptyRegister)
{
    // This group takes ID 2 after group 0 and the fixture's "1組", which is why the next user is
    // given 2.
    AddGroup(QStringLiteral("３年①組"));
    // The name holds quotes and a comma, so the export must quote the field and double the quotes
    // for it to come back whole.
    AddUser("T-01", QStringLiteral("山田 \"タロウ\", 太郎"), "0123456789ABCDEF", "taro@example.jp",
            "dad@example.com", 2);
    AddUser("t-02", QStringLiteral("～髙橋～"), {}, {}, {}, 0);
    AddUser("T-03", QStringLiteral("佐藤"), {}, "sato@example.jp", {}, class1);
    const QString path = FDir.filePath(QStringLiteral("ユーザー情報.csv"));

    struct Expected
    {
        QString id, name, group, card, mail1, mail2;
    };
    // The expected values are taken from the register in stored order, including the fixture's S1,
    // together with group names, because group IDs may differ after the register is cleared.
    std::vector<Expected> before;
    for (const auto& u : *Recorder().ThUserInfoManager())
        before.push_back({u->UserID(), u->UserName(),
                          Recorder().ThGroupInfoManager()->GetGroupName(u->GroupID()), u->CardID(),
                          u->Mail_1(), u->Mail_2()});

    InsideConfig([&] {
        TTabSheetUserInfo& page = UserPage();
        // A ticked ID condition with empty text lists nobody, so the export has nothing to write
        // and says so.
        page.ChkBSearchConditionUserInfoUserID->setChecked(true);
        page.ImgBtnSearchUserInfo->clicked();
        page.ImgBtnUserInfoSaveToCSV->clicked();
        EXPECT_EQ(Seam->MessageTexts(), QStringList{"出力対象がありません"});

        // InitUserInfoTab resets the conditions, so the list again holds every user.
        page.InitUserInfoTab();
        Seam->Clear();
        // With no file queued, the save dialog is cancelled; it still records the proposed path,
        // which ends in the default file name.
        page.ImgBtnUserInfoSaveToCSV->clicked(); // cancelled: nothing written
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(Seam->FileDialogs().value(0).initialPath.endsWith(QStringLiteral("/ユーザー情報.csv")));
        Seam->QueueFiles({path});
        page.ImgBtnUserInfoSaveToCSV->clicked();
        // A successful export shows no message at all.
        EXPECT_TRUE(Seam->MessageTexts().isEmpty()) << "no message after a save";
    });
    ASSERT_TRUE(QFile::exists(path));

    // The register is cleared before the import, so the users come back without their old group
    // IDs and are compared by group name.
    Recorder().Clear();
    TthStringList csv;
    csv.LoadFromFile(path);
    const TUserImportResult result = ImportUserInfo(csv, Recorder(), AllColumns(true));
    ASSERT_EQ(result.Outcome, TUserImportOutcome::Imported) << result.Message.toStdString();
    // The count and the order must both match, since the check below pairs imported and captured
    // users by position.
    ASSERT_EQ(Recorder().ThUserInfoManager()->Count(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        const TThUserInfo& u = *Recorder().ThUserInfoManager()->GetItem(static_cast<int>(i));
        SCOPED_TRACE(u.UserID().toStdString());
        EXPECT_EQ(u.UserID(), before[i].id);
        EXPECT_EQ(u.UserName(), before[i].name);
        EXPECT_EQ(Recorder().ThGroupInfoManager()->GetGroupName(u.GroupID()), before[i].group);
        EXPECT_EQ(u.CardID(), before[i].card);
        EXPECT_EQ(u.Mail_1(), before[i].mail1);
        EXPECT_EQ(u.Mail_2(), before[i].mail2);
    }

    // Imported again with the header line not skipped: line 1 (full-width "ユーザーＩＤ") fails.
    const TUserImportResult again = ImportUserInfo(csv, Recorder(), AllColumns(false));
    EXPECT_TRUE(again.Message.startsWith("1行目：ユーザーIDは半角英数で入力する必要があります\r\n"));
    // And into the register it came from: every line exists already.
    QStringList existing;
    for (int line = 2; line <= static_cast<int>(before.size()) + 1; ++line)
        existing.append(QString::number(line) + QStringLiteral("行目：入力されたユーザーIDは既に存在します"));
    EXPECT_EQ(ImportUserInfo(csv, Recorder(), AllColumns(true)).Errors, existing);
}

// A disk that fills up during the user export: the window shows the export's message, and
// the earlier file of the name stays as it was.
TEST_F(UserImportTest, UserExportShowsAWriteTheDiskCutShortAndKeepsTheEarlierFile)
{
    AddUser("T-01", QStringLiteral("佐藤"));
    const QString path = FDir.filePath(QStringLiteral("ユーザー情報.csv"));
    // This content stands for a file left by an earlier export; it must be the only content the
    // path holds afterwards.
    const QByteArray earlier = "\"earlier\",\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    InsideConfig([&] {
        UserPage().InitUserInfoTab();
        Seam->QueueFiles({path});
        {
            // The guard lives only for this block, so its limit ends before the messages and the
            // file are checked.
            FileSizeLimitGuard full(40); // the file is some hundred bytes
            ASSERT_TRUE(full.Ok());
            UserPage().ImgBtnUserInfoSaveToCSV->clicked();
        }
        ASSERT_EQ(Seam->Messages().size(), 1);
        EXPECT_EQ(Seam->Messages()[0].kind, TMessageKind::Error);
        EXPECT_EQ(Seam->Messages()[0].text,
                  path + QStringLiteral(" に書き込めません: ファイルが大きすぎます"));
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cut-short write left the earlier bytes of the path as they were.
    EXPECT_EQ(file.readAll(), earlier);
}

// Both list pages share the window's one CSV save dialog: the user export proposes the folder
// the last export of either page went to, and its own choice is what the next one proposes.
TEST_F(UserImportTest, UserExportSharesTheWindowsCsvSaveFolder)
{
    AddUser("T-01", QStringLiteral("佐藤"));
    const QString chosen = FDir.filePath(QStringLiteral("users.csv"));
    InsideConfig([&] {
        UserPage().InitUserInfoTab();
        // The shared save dialog's path points at another file name in FDir, as after an export
        // from the other page.
        FormConfig->SaveDialogCsv.InitialPath = FDir.filePath(QStringLiteral("打刻記録.csv"));
        Seam->QueueFiles({chosen});
        UserPage().ImgBtnUserInfoSaveToCSV->clicked();
        ASSERT_EQ(Seam->FileDialogs().size(), 1);
        // The proposal keeps that folder but uses the user export's own file name.
        EXPECT_EQ(Seam->FileDialogs()[0].initialPath, FDir.filePath(QStringLiteral("ユーザー情報.csv")));
        // The path chosen here becomes the shared initial path, so the next export of either page
        // starts from it.
        EXPECT_EQ(FormConfig->SaveDialogCsv.InitialPath, chosen);
    });
    EXPECT_TRUE(QFile::exists(chosen));
}

} // namespace
