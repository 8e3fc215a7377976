// The CSV lines of the stamp-record and user lists, compared byte for byte with files written
// independently by make_csv_golden.py, and read back by Python's csv module.
#include "RecordsTestSupport.h"
#include "TestFiles.h"
#include "TestGuards.h"
#include "output/CsvExport.h"
#include "records/CodePage932.h"
#include "records/TallyportError.h"
#include "records/ThTimeRecorder.h"
#include "records/UnitCommonProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString Golden(const QString& name)
{
    // Golden files are read in place from the source tree, not copied into the build.
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/output/data/") + name;
}

TDateTime At(int day, int hour, int minute)
{
    // Every fixture time falls in December 2026, so At(14, 8, 5) is 14 December at 08:05.
    return DateTime::EncodeDateTime(2026, 12, day, hour, minute);
}

// The recorder holds two groups and four users; listed is a separate manager of eight records in a
// fixed order not sorted by user, kept outside the recorder so each test exports exactly these
// records.
class CsvExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto group = [&](int id, const QString& name) {
            auto g = std::make_unique<TThGroupInfo>();
            g->SetGroupID(id);
            g->SetGroupName(name);
            recorder.ThGroupInfoManager()->Add(std::move(g));
        };
        // Group 2's name contains a comma, so its field must be quoted for rows to keep their
        // column count.
        group(1, QStringLiteral("一組"));
        group(2, QStringLiteral("二組, 特別"));
        // The users cover cp932 extension characters (髙, ①), embedded double quotes, group 0 which
        // no group has, and the IDs "abc" and "ABC" that differ only in case.
        AddUser(QStringLiteral("U1"), QStringLiteral("山田 太郎"), 1, QStringLiteral("0123456789ABCDEF"),
                QStringLiteral("taro@example.jp"), QString());
        AddUser(QStringLiteral("U2"), QStringLiteral("髙橋 ①子"), 2, QString(),
                QStringLiteral("a@example.jp"), QStringLiteral("b@example.jp"));
        AddUser(QStringLiteral("abc"), QStringLiteral("Quote \"Q\" Name"), 0, QString(), QString(),
                QString());
        AddUser(QStringLiteral("ABC"), QStringLiteral("大文字"), 1, QString(), QString(), QString());

        // Only this first record is marked modified; seven distinct send states appear across the
        // eight records, and U1's record on the 13th has no exit time (0).
        AddRecord(QStringLiteral("U2"), At(14, 8, 5), At(14, 17, 30), QStringLiteral("say \"hi\""), true,
                  rsWorkBothFail);
        AddRecord(QStringLiteral("U1"), At(13, 9, 0), 0, QStringLiteral("abc"), false, rsWorkStartFail);
        AddRecord(QStringLiteral("U2"), At(12, 10, 0), At(12, 11, 0), QString(), false, rsWorkFinishFail);
        AddRecord(QStringLiteral("abc"), At(11, 7, 0), At(11, 8, 0), QString(), false, rsWorkBothSuccess);
        AddRecord(QStringLiteral("ABC"), At(10, 7, 0), At(10, 8, 0), QString(), false, rsNone);
        AddRecord(QStringLiteral("abc"), At(9, 7, 0), At(9, 8, 0), QString(), false, rsWorkStartSuccess);
        // Both times are 0 here.
        AddRecord(QStringLiteral("U1"), 0, 0, QStringLiteral("x"), false, rsWorkFinishSuccess);
        // A record of a user that does not exist (a damaged or foreign data file).
        AddRecord(QStringLiteral("ZZ"), At(8, 12, 0), At(8, 13, 0), QStringLiteral("lost"), false, rsNone);
    }

    void AddUser(const QString& id, const QString& name, int group, const QString& card, const QString& mail1,
                 const QString& mail2)
    {
        auto u = std::make_unique<TThUserInfo>();
        u->SetUserID(id);
        u->SetUserName(name);
        u->SetGroupID(group);
        u->SetCardID(card);
        u->SetMail_1(mail1);
        u->SetMail_2(mail2);
        recorder.ThUserInfoManager()->Add(std::move(u));
    }

    void AddRecord(const QString& id, TDateTime entry, TDateTime exit, const QString& etc, bool modified,
                   thResultSendMail result)
    {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(id);
        w->SetWorkStartDateTime(entry);
        w->SetWorkFinishDateTime(exit);
        w->SetEtc(etc);
        w->SetModifyFlg(modified);
        // Unmodified records get a modify time of 0; modified ones all get 14 December 18:00.
        w->SetModifyDateTime(modified ? At(14, 18, 0) : 0);
        w->SetResultSendMail(result);
        // Records go to listed, not to the recorder's work-time manager, which stays empty.
        listed.Add(std::move(w));
    }

    QByteArray WorkTimeCsv(thOutputType type, bool tags)
    {
        // The tags switch is a recorder setting read during the export, so it is set before every
        // build.
        recorder.ThConfigInfo()->SetUseAutoInputEtcData(tags);
        // MakeWorkTimeInfoCsv may reorder the list it is given, and grouped output does, so a
        // clone goes in and listed keeps its order for later cases.
        auto copy = listed.Clone();
        QStringList lines;
        MakeWorkTimeInfoCsv(recorder, type, *copy, lines);
        // CsvLinesToBytes produces the file's bytes: cp932, CRLF after each line, no byte-order
        // mark.
        return CsvLinesToBytes(lines);
    }

    TThTimeRecorder recorder{QStringLiteral("subject"), QStringLiteral("body")};
    TThWorkTimeInfoManager listed;
};

TEST_F(CsvExportTest, StampRecordFilesMatchTheGoldenFilesByteForByte)
{
    struct Case
    {
        thOutputType type;
        bool tags;
        const char* golden;
    };
    // Grouped output is compared only with tags on.
    for (const Case& c : {Case{otNotCalculation, true, "worktime_listed_tags.csv"},
                          Case{otNotCalculation, false, "worktime_listed_plain.csv"},
                          Case{otCalculation, true, "worktime_grouped_tags.csv"}}) {
        const QByteArray expected = ReadBytes(Golden(QString::fromLatin1(c.golden)));
        // Stops the case rather than let an empty result pass against an empty or unreadable
        // golden file.
        ASSERT_FALSE(expected.isEmpty()) << c.golden;
        const QByteArray actual = WorkTimeCsv(c.type, c.tags);
        // The failure text decodes the actual bytes from cp932 so the difference can be read.
        EXPECT_EQ(actual, expected) << c.golden << "\n" << CodePage932::ToUnicode(actual).toStdString();
    }
}

// The export button writes the file straight from the records; the bytes are the same.
TEST_F(CsvExportTest, TheFileWrittenStraightFromTheRecordsMatchesTheGoldenFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        thOutputType type;
        bool tags;
        const char* golden;
    };
    for (const Case& c : {Case{otNotCalculation, true, "worktime_listed_tags.csv"},
                          Case{otNotCalculation, false, "worktime_listed_plain.csv"},
                          Case{otCalculation, true, "worktime_grouped_tags.csv"}}) {
        recorder.ThConfigInfo()->SetUseAutoInputEtcData(c.tags);
        const QString path = dir.filePath(QString::fromLatin1(c.golden));
        // Unlike WorkTimeCsv, the uncloned listed is passed here; the check after the loop shows
        // the save leaves its order alone even for grouped output.
        SaveWorkTimeInfoCsvFile(recorder, c.type, listed, path);
        EXPECT_EQ(ReadBytes(path), ReadBytes(Golden(QString::fromLatin1(c.golden)))) << c.golden;
    }
    EXPECT_EQ(listed.GetItem(0)->UserID(), QStringLiteral("U2")); // the list keeps its order
}

TEST_F(CsvExportTest, GroupedOutputReordersTheGivenListAndLeavesTheRecordsAlone)
{
    recorder.ThConfigInfo()->SetUseAutoInputEtcData(true);
    auto copy = listed.Clone();
    QStringList lines;
    MakeWorkTimeInfoCsv(recorder, otCalculation, *copy, lines);
    QStringList ids;
    for (const auto& w : *copy)
        ids << w->UserID();
    // IDs are ordered without regard to case, so "ABC" and "abc" both come before "U1", and "ABC"
    // comes first of the two.
    EXPECT_EQ(ids, (QStringList{"ABC", "abc", "abc", "U1", "U1", "U2", "U2", "ZZ"}));
    // The tags exist only in the lines.
    EXPECT_EQ(copy->GetItem(4)->Etc(), QStringLiteral("abc"));
    EXPECT_EQ(listed.GetItem(0)->UserID(), QStringLiteral("U2"));
}

TEST_F(CsvExportTest, UserFileMatchesTheGoldenFile)
{
    QStringList lines;
    // User lines come from the recorder's own manager, in the order the users were added.
    MakeUserInfoCsv(recorder, *recorder.ThUserInfoManager(), lines);
    const QByteArray actual = CsvLinesToBytes(lines);
    EXPECT_EQ(actual, ReadBytes(Golden(QStringLiteral("users.csv"))))
        << CodePage932::ToUnicode(actual).toStdString();
}

TEST_F(CsvExportTest, MailColumnsFollowTheCurrentUserRecord)
{
    // GetItem(0) is U1, the first user added.
    recorder.ThUserInfoManager()->GetItem(0)->SetMail_1(QStringLiteral("new@example.jp"));
    QStringList lines;
    AddWorkTimeInfoCsvLines(recorder, listed, lines);
    // AddWorkTimeInfoCsvLines writes no header, so lines[1] and lines[6] are U1's two records at
    // listed indices 1 and 6; the new address shows that mail columns are looked up from the user
    // at export time.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"new@example.jp\"")));
    EXPECT_TRUE(lines[6].contains(QStringLiteral("\"new@example.jp\"")));
}

// Python's csv module with the cp932 codec reads back exactly the values that went in.
TEST_F(CsvExportTest, AnIndependentCsvReaderGetsTheOriginalValuesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    recorder.ThConfigInfo()->SetUseAutoInputEtcData(false);
    QStringList workLines;
    auto copy = listed.Clone();
    MakeWorkTimeInfoCsv(recorder, otNotCalculation, *copy, workLines);
    SaveCsvLinesToFile(workLines, dir.filePath(QStringLiteral("work.csv")));
    QStringList userLines;
    MakeUserInfoCsv(recorder, *recorder.ThUserInfoManager(), userLines);
    SaveCsvLinesToFile(userLines, dir.filePath(QStringLiteral("users.csv")));

    // Each file is opened as cp932 with newline='', as the csv module needs for CRLF rows, and the
    // output is a JSON list with one list of string rows per file.
    const char* script = "import csv, json, sys\n"
                         "out = []\n"
                         "for name in sys.argv[1:]:\n"
                         "    with open(name, encoding='cp932', newline='') as f:\n"
                         "        out.append([row for row in csv.reader(f)])\n"
                         "print(json.dumps(out))\n";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromLatin1(script), dir.filePath(QStringLiteral("work.csv")),
              dir.filePath(QStringLiteral("users.csv"))});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray files = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(files.size(), 2);

    const QJsonArray work = files[0].toArray();
    // One header row plus one row per record, compared by index, so list-mode output must keep the
    // records' order.
    ASSERT_EQ(work.size(), 1 + listed.Count());
    for (int i = 0; i < listed.Count(); ++i) {
        const TThWorkTimeInfo& w = *listed.GetItem(i);
        const QJsonArray row = work[i + 1].toArray();
        ASSERT_EQ(row.size(), 11) << i; // ten fields and the empty one after the last comma
        EXPECT_EQ(row[0].toString(), w.UserID());
        // Fields 3 and 5 hold the entry and exit texts; the weekday fields after them are checked
        // in CsvDateFields instead.
        EXPECT_EQ(row[3].toString(), FormatDateTimeText(w.WorkStartDateTime()));
        EXPECT_EQ(row[5].toString(), FormatDateTimeText(w.WorkFinishDateTime()));
        EXPECT_EQ(row[9].toString(), w.Etc());
        EXPECT_EQ(row[10].toString(), QString());
        // The ZZ record has no user, so its name, group and mail columns are left unchecked.
        if (auto user = recorder.ThUserInfoManager()->GetUserInfoObjectFromUserID(w.UserID())) {
            EXPECT_EQ(row[1].toString(), user->UserName());
            EXPECT_EQ(row[2].toString(), recorder.ThGroupInfoManager()->GetGroupName(user->GroupID()));
            EXPECT_EQ(row[7].toString(), user->Mail_1());
            EXPECT_EQ(row[8].toString(), user->Mail_2());
        }
    }
    const QJsonArray users = files[1].toArray();
    // Users are compared by index as well; field 2, the group, is not checked here.
    ASSERT_EQ(users.size(), 1 + recorder.ThUserInfoManager()->Count());
    for (int i = 0; i < recorder.ThUserInfoManager()->Count(); ++i) {
        const TThUserInfo& u = *recorder.ThUserInfoManager()->GetItem(i);
        const QJsonArray row = users[i + 1].toArray();
        EXPECT_EQ(row[0].toString(), u.UserID());
        EXPECT_EQ(row[1].toString(), u.UserName());
        EXPECT_EQ(row[3].toString(), u.CardID());
        EXPECT_EQ(row[4].toString(), u.Mail_1());
    }
}

TEST(CsvQuoting, QuotesAreDoubledAndOtherValuesStayAsTheyAre)
{
    // Every value is quoted, even an empty one, and inner quotes are doubled: a"b becomes "a""b".
    EXPECT_EQ(QuoteCsvValue(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteCsvValue(QStringLiteral("a, b")), QStringLiteral("\"a, b\""));
    EXPECT_EQ(QuoteCsvValue(QString()), QStringLiteral("\"\""));
}

// The file's date and weekday fields are made without FormatDateTimeText for speed; they must
// give the same texts, also where seconds round up to the next minute, hour or day.
TEST(CsvDateFields, AgreeWithTheSharedDateTimeText)
{
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    TThWorkTimeInfoManager list;
    // Edge cases: a millisecond before midnight on a leap day, a millisecond after a day starts,
    // the last minute of year 9999, a half minute that may round up, a bare day fraction, a large
    // value, a negative one and NaN.
    std::vector<TDateTime> values = {DateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999),
                                     DateTime::EncodeDateTime(1900, 1, 1, 0, 0, 0, 1),
                                     DateTime::EncodeDateTime(9999, 12, 31, 23, 59),
                                     DateTime::EncodeDateTime(2026, 12, 14, 12, 29, 30),
                                     0.5,
                                     2958466.0,
                                     -3.25,
                                     std::nan("")};
    // The 0.7317-day step is no whole number of days or minutes (about 1053.6 minutes), so 2000
    // steps spread over many times of day and weekdays.
    for (int i = 0; i < 2000; ++i)
        values.push_back(45000.0 + i * 0.7317);
    for (TDateTime v : values) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(QStringLiteral("nobody"));
        w->SetWorkStartDateTime(v);
        list.Add(std::move(w));
    }
    QStringList lines;
    AddWorkTimeInfoCsvLines(recorder, list, lines);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveWorkTimeInfoCsvFile(recorder, otNotCalculation, list, dir.filePath(QStringLiteral("dates.csv")));
    // The saved file must be exactly the header line plus the lines from AddWorkTimeInfoCsvLines,
    // in list order.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("dates.csv"))),
              CsvLinesToBytes(QStringList{WorkTimeInfoCsvHeader()} + lines));
    for (size_t i = 0; i < values.size(); ++i) {
        // The expected fragment is the quoted date text and a comma, then "(weekday)" quoted, or
        // "" when the date text is empty, then a comma.
        const QString expected =
            QuoteText(FormatDateTimeText(values[i])) + QLatin1Char(',') +
            (FormatDateTimeText(values[i]).isEmpty()
                 ? QStringLiteral("\"\"")
                 : QStringLiteral("\"(") + JapaneseWeekdayName(values[i]) + QStringLiteral(")\"")) +
            QLatin1Char(',');
        // contains rather than startsWith, because the user ID, name and group fields come before
        // the date.
        EXPECT_TRUE(lines[static_cast<int>(i)].contains(expected))
            << values[i] << " " << lines[static_cast<int>(i)].toStdString();
    }
}

TEST(CsvBytes, CodePage932WithCrLfAndNoByteOrderMark)
{
    const QStringList lines = {QStringLiteral("\"髙①～\","), QStringLiteral("\"😀x\",")};
    const QByteArray bytes = CsvLinesToBytes(lines);
    // The emoji, which cp932 cannot hold, becomes a single '?' rather than one per UTF-16
    // surrogate.
    EXPECT_EQ(bytes, CodePage932::FromUnicode(lines[0]) + "\r\n" + QByteArray("\"?x\",\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

TEST(CsvFile, AFileThatCannotBeWrittenThrowsAndAnExistingOneIsReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both a path whose folder does not exist and a path that is itself a folder must throw.
    EXPECT_THROW(
        SaveCsvLinesToFile({QStringLiteral("\"a\",")}, dir.filePath(QStringLiteral("missing/x.csv"))),
        std::runtime_error);
    EXPECT_THROW(SaveCsvLinesToFile({QStringLiteral("\"a\",")}, dir.path()), std::runtime_error);

    const QString path = dir.filePath(QStringLiteral("old.csv"));
    SaveCsvLinesToFile({QStringLiteral("\"old\","), QStringLiteral("\"longer old line\",")}, path);
    // The shorter second save must replace the file whole, leaving no tail of the longer old
    // content.
    SaveCsvLinesToFile({QStringLiteral("\"new\",")}, path);
    EXPECT_EQ(ReadBytes(path), QByteArray("\"new\",\r\n"));
}

// A disk that fills up part-way through an export: the file-size limit makes write() take only
// the bytes below it, as a nearly full disk does, and fail after. The export throws its own
// message, no cut file is left, and an earlier file of the name stays byte for byte.
TEST(CsvFile, AWriteTheDiskCutsShortFailsAndKeepsTheEarlierFile)
{
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    // 1000 users and 1001 records make every export larger than 20000 bytes, so a 12288-byte limit
    // falls inside the data.
    for (int i = 0; i < 1000; ++i) {
        auto u = std::make_unique<TThUserInfo>();
        u->SetUserID(QStringLiteral("U%1").arg(i, 4, 10, QLatin1Char('0')));
        u->SetUserName(QStringLiteral("利用者 %1").arg(i));
        u->SetMail_1(QStringLiteral("user%1@example.jp").arg(i));
        recorder.ThUserInfoManager()->Add(std::move(u));
    }
    TThWorkTimeInfoManager records;
    for (int i = 0; i < 1001; ++i) {
        auto w = std::make_unique<TThWorkTimeInfo>();
        // Since 7 and 1000 share no factor, i * 7 % 1000 visits every user in a scattered order;
        // record 1000 wraps back to U0000.
        w->SetUserID(QStringLiteral("U%1").arg(i * 7 % 1000, 4, 10, QLatin1Char('0')));
        // Days 1 to 28 and minutes 0 to 59 keep every date valid.
        w->SetWorkStartDateTime(At(1 + i % 28, 8, i % 60));
        w->SetWorkFinishDateTime(At(1 + i % 28, 17, i % 60));
        w->SetEtc(QStringLiteral("備考 %1").arg(i));
        records.Add(std::move(w));
    }

    struct Kind
    {
        const char* name;
        std::function<void(const QString&)> save;
    };
    const Kind kinds[] = {
        {"stamp records as listed",
         [&](const QString& path) { SaveWorkTimeInfoCsvFile(recorder, otNotCalculation, records, path); }},
        {"stamp records by user",
         [&](const QString& path) { SaveWorkTimeInfoCsvFile(recorder, otCalculation, records, path); }},
        {"users",
         [&](const QString& path) {
             QStringList lines;
             MakeUserInfoCsv(recorder, *recorder.ThUserInfoManager(), lines);
             SaveCsvLinesToFile(lines, path);
         }},
    };
    QByteArray earlier;
    // A known earlier file that must come through the failed export byte for byte.
    for (int i = 0; i < 200; ++i)
        earlier += "\"earlier export\",\r\n";

    for (const Kind& kind : kinds) {
        QTemporaryDir whole;
        ASSERT_TRUE(whole.isValid());
        // An unlimited save gives the full size, from which the second limit, one byte short, is
        // taken.
        kind.save(whole.filePath(QStringLiteral("export.csv")));
        const qint64 size = ReadBytes(whole.filePath(QStringLiteral("export.csv"))).size();
        ASSERT_GT(size, 20000) << kind.name;

        // Cut inside a record, and one byte short of the whole file.
        for (const qint64 limit : {qint64(12288), size - 1}) {
            SCOPED_TRACE(std::string(kind.name) + ", cut at " + std::to_string(limit));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("export.csv"));
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write(earlier), earlier.size());
            old.close();
            QString message;
            {
                FileSizeLimitGuard full(static_cast<rlim_t>(limit));
                ASSERT_TRUE(full.Ok());
                // Only ETallyportError is caught; no throw, or another type, leaves message empty
                // and the check below fails.
                try {
                    kind.save(path);
                } catch (const ETallyportError& e) {
                    message = QString::fromUtf8(e.what());
                }
            }
            EXPECT_EQ(message, path + QStringLiteral(" に書き込めません: ファイルが大きすぎます"));
            const QByteArray after = ReadBytes(path);
            EXPECT_TRUE(after == earlier) << "a file of " << after.size() << " bytes";
            // Hidden files count too, so any temporary or partial file left beside export.csv
            // would fail this.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("export.csv")});
        }
    }
}

// In a shared folder (as /tmp), another user plants a link under the name an export will
// choose, to a file of theirs: the export refuses it as the system would, with its own message,
// and writes nothing anywhere. A link of one's own is followed as before: its file takes the
// export.
TEST(CsvFile, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root to be made";
    TThTimeRecorder recorder{QStringLiteral("s"), QStringLiteral("b")};
    auto u = std::make_unique<TThUserInfo>();
    u->SetUserID(QStringLiteral("U1"));
    u->SetUserName(QStringLiteral("山田"));
    u->SetCardID(QStringLiteral("0123456789ABCDEF"));
    u->SetMail_1(QStringLiteral("yamada@example.jp"));
    recorder.ThUserInfoManager()->Add(std::move(u));
    TThWorkTimeInfoManager records;
    auto w = std::make_unique<TThWorkTimeInfo>();
    w->SetUserID(QStringLiteral("U1"));
    w->SetWorkStartDateTime(At(14, 9, 0));
    records.Add(std::move(w));

    struct Kind
    {
        const char* name;
        std::function<void(const QString&)> save;
    };
    const Kind kinds[] = {
        {"users",
         [&](const QString& path) {
             QStringList lines;
             MakeUserInfoCsv(recorder, *recorder.ThUserInfoManager(), lines);
             SaveCsvLinesToFile(lines, path);
         }},
        {"stamp records",
         [&](const QString& path) { SaveWorkTimeInfoCsvFile(recorder, otNotCalculation, records, path); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString theirs = dir.filePath(QStringLiteral("theirs.txt"));
        const QString planted = shared + QStringLiteral("/ユーザー情報.csv");
        ASSERT_TRUE(PlantOtherUsersLink(planted, theirs, "their own\n"));

        QString message;
        try {
            kind.save(planted);
        } catch (const ETallyportError& e) {
            message = e.Message();
        }
        // The expected text is the export's own cannot-create message with the access-denied
        // reason.
        EXPECT_EQ(message, planted + QStringLiteral(" を作成できません: ") +
                               QStringLiteral("アクセスが拒否されました"));
        // The target keeps its bytes, the link still points at it, and neither folder gains a
        // file.
        EXPECT_EQ(ReadBytes(theirs), QByteArray("their own\n"));
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), theirs);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("theirs.txt")});
        EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("ユーザー情報.csv")});

        const QString mine = shared + QStringLiteral("/mine.csv");
        // A link owned by the current effective user to the same target: the save must now write
        // through it, so the refusal above depends on the link's owner, not on where it points.
        ASSERT_TRUE(RecordsTest::MakeLinkOwnedBy(theirs, mine, ::geteuid()));
        kind.save(mine);
        // Both kinds of export include the user ID, so "U1" in the target shows the save went
        // through the link.
        EXPECT_TRUE(ReadBytes(theirs).contains("U1")) << "a link of one's own leads to its file";
    }
}

} // namespace
