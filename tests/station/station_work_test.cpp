// The station's work without its window: the stamp of a card touch (rule, greeting, notice,
// backup, save), the closing work, and the clock's texts.
#include "PlatformGuards.h"
#include "TestFiles.h"
#include "TestGuards.h"
#include "mail/ThMailClients.h"
#include "records/ThConfigInfo.h"
#include "records/ThReserveSendStampMail.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"
#include "station/ClockGlyphs.h"
#include "station/StationPaths.h"
#include "station/StationWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Greeting and refusal texts the stamp rule returns, compared exactly; the \r\n splits each into
// two lines.
const QString kEntryA = QStringLiteral("山田太郎様\r\n入室処理を行いました");
const QString kExitA = QStringLiteral("山田太郎様\r\n退室処理を行いました");
const QString kEntryRefused = QStringLiteral("退室処理が行われていないため\r\n入室処理を行えません");
const QString kExitRefused = QStringLiteral("入室処理が行われていないため\r\n退室処理を行えません");

std::unique_ptr<TThUserInfo> MakeUser(const QString& id, const QString& name)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetMail_1(id.toLower() + QStringLiteral("@example.com"));
    return user;
}

class StationWorkTest : public ::testing::Test
{
protected:
    // The data folders must be valid before the paths are set up, since the paths lie below them;
    // the two users go into the list that each stamp is checked against.
    void SetUp() override
    {
        ASSERT_TRUE(FFolders.IsValid());
        FPaths = TStationPaths::Init();
        FRecorder.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎")));
        FRecorder.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U002"), QStringLiteral("佐藤花子")));
    }

    // Stamps with a fresh user object holding only id, name and mail, not the object in the list,
    // at the fake clock's current time; U001 gets its listed name, any other id the name 誰か.
    TStampResult Stamp(const QString& id, thStampMode mode)
    {
        const auto user =
            MakeUser(id, id == QStringLiteral("U001") ? QStringLiteral("山田太郎") : QStringLiteral("誰か"));
        return StampWorkTime(FRecorder, *user, FClock.NowValue(), mode, FPaths);
    }

    // Reads the saved file into a new recorder, so a test sees what reached the disk rather than
    // what is in memory.
    std::unique_ptr<TThTimeRecorder> LoadBack()
    {
        auto recorder = std::make_unique<TThTimeRecorder>(QString(), QString());
        EXPECT_TRUE(recorder->LoadFromFile(FPaths.SaveFile()));
        return recorder;
    }

    DataFoldersGuard FFolders;
    InstallSettingsGuard FSettings;
    // Fixed start time for every test, 2024-05-07 08:45, which the backup name and the stamp times
    // are checked against.
    ClockGuard FClock{QDateTime(QDate(2024, 5, 7), QTime(8, 45, 0))};
    TStationPaths FPaths;
    TThTimeRecorder FRecorder{QStringLiteral("s"), QStringLiteral("b")};
};

} // namespace

TEST_F(StationWorkTest, PathsLieBelowTheDataHomeAndTheProgramFolder)
{
    EXPECT_EQ(FPaths.SaveDir(), FFolders.SaveDir());
    EXPECT_EQ(FPaths.SaveFile(), FFolders.SaveDir() + QStringLiteral("access.dat"));
    EXPECT_EQ(FPaths.AutoBackupDir(), FFolders.SaveDir() + QStringLiteral("backup/"));
    EXPECT_EQ(FPaths.LogoImgFile(), FFolders.SaveDir() + QStringLiteral("logo.png"));
    EXPECT_TRUE(QFileInfo(FPaths.AutoBackupDir()).isDir());
    EXPECT_EQ(FPaths.MyDocumentDir(), FFolders.Home() + QStringLiteral("/Documents/"));
    EXPECT_EQ(TStationPaths::MailTemplateFile(), TStationPaths::DataPath() + QStringLiteral("mail.dat"));
    EXPECT_TRUE(TStationPaths::ImgPath().endsWith(QStringLiteral("/img/")));
    EXPECT_TRUE(TStationPaths::SoundPath().endsWith(QStringLiteral("/sound/")));
}

// The rule of a stamp as the station applies it, one step after another on the same data: what
// is refused changes and writes nothing; what is recorded is greeted, backed up and saved.
TEST_F(StationWorkTest, StampRulesInOrder)
{
    // One step of the rule: the clock moves on by advanceSecs before the stamp, then the result
    // and the data file are checked.
    struct Step
    {
        const char* name;
        QString user;
        thStampMode mode;
        int advanceSecs;
        bool ok;
        QString text;
        int records; // stamp records in the data file afterwards; -1: no data file yet
    };
    // Order matters: the steps share one recorder and one file, so the refused entry at 08:46 and
    // the exit at 17:46 both depend on the entry made at 08:45.
    const Step steps[] = {
        {"exit without entry", QStringLiteral("U001"), smWorkFinish, 0, false, kExitRefused, -1},
        {"user no longer in the list", QStringLiteral("GONE"), smWorkStart, 0, false,
         QStringLiteral("未登録のユーザーです"), -1},
        {"mode the station does not stamp", QStringLiteral("U001"), smRestStart, 0, false,
         QStringLiteral("入力モードが不正です"), -1},
        {"entry", QStringLiteral("U001"), smWorkStart, 0, true, kEntryA, 1},
        {"second entry while inside", QStringLiteral("U001"), smWorkStart, 60, false, kEntryRefused, 1},
        {"exit", QStringLiteral("U001"), smWorkFinish, 9 * 3600, true, kExitA, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        FClock.AdvanceSecs(s.advanceSecs);
        // Bytes from before the stamp, compared after a refusal to show that nothing was written.
        const QByteArray before = ReadBytes(FPaths.SaveFile());
        const TStampResult r = Stamp(s.user, s.mode);
        EXPECT_EQ(r.ok, s.ok);
        EXPECT_EQ(r.text, s.text);
        EXPECT_EQ(r.color, s.ok ? StationColor::White : StationColor::Red);
        EXPECT_TRUE(r.backupError.isEmpty()) << r.backupError.toStdString();
        EXPECT_FALSE(r.saveFailure);
        // The first three steps come before any record, so none of them may have created the file.
        if (s.records < 0) {
            EXPECT_FALSE(QFileInfo::exists(FPaths.SaveFile()));
            continue;
        }
        if (!s.ok) {
            EXPECT_EQ(ReadBytes(FPaths.SaveFile()), before);
            continue;
        }
        // The exit updates the entry's record instead of adding one, so the count stays at 1 and
        // its finish time matches the clock.
        auto stored = LoadBack();
        ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), s.records);
        const TThWorkTimeInfo* w = stored->ThWorkTimeInfoManager()->GetItem(0);
        EXPECT_EQ(w->UserID(), QStringLiteral("U001"));
        EXPECT_DOUBLE_EQ(s.mode == smWorkStart ? w->WorkStartDateTime() : w->WorkFinishDateTime(),
                         FClock.NowValue());
    }
    // The daily backup is named after the day before and was made once.
    EXPECT_EQ(QDir(FPaths.AutoBackupDir()).entryList(QDir::Files),
              QStringList{QStringLiteral("2024_05_06.dat")});
    // Notices are off by default: nothing queued.
    EXPECT_EQ(FRecorder.ThReserveSendStampMailList()->Count(), 0);
}

TEST_F(StationWorkTest, NoticeIsQueuedWithTheStampWhenNoticesAreOn)
{
    // With this flag on, a recorded stamp puts one notice in the queue carrying the user, the mode
    // and the time.
    FRecorder.ThConfigInfo()->SetUseSendMailFlg(true);
    ASSERT_TRUE(Stamp(QStringLiteral("U001"), smWorkStart).ok);
    EXPECT_FALSE(Stamp(QStringLiteral("U001"), smWorkStart).ok); // refused: no second notice
    TThReserveSendStampMailList* queue = FRecorder.ThReserveSendStampMailList();
    ASSERT_EQ(queue->Count(), 1);
    EXPECT_EQ(queue->GetItem(0)->ThUserInfo()->UserID(), QStringLiteral("U001"));
    EXPECT_EQ(queue->GetItem(0)->ThStampMode(), smWorkStart);
    EXPECT_DOUBLE_EQ(queue->GetItem(0)->ThWorkTime(), FClock.NowValue());
}

TEST_F(StationWorkTest, FailedBackupIsReportedAndTheStampIsSavedAllTheSame)
{
    // A plain file named backup takes the backup folder's place, so the daily backup cannot be
    // written.
    QDir(FPaths.AutoBackupDir()).removeRecursively();
    QFile blocker(FPaths.SaveDir() + QStringLiteral("backup"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const TStampResult r = Stamp(QStringLiteral("U001"), smWorkStart);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, kEntryA);
    EXPECT_FALSE(r.backupError.isEmpty());
    EXPECT_FALSE(r.saveFailure);
    EXPECT_EQ(LoadBack()->ThWorkTimeInfoManager()->Count(), 1);
}

TEST_F(StationWorkTest, FailedSaveComesBackWithTheGreetingAndRaisesWhenRethrown)
{
    // The save folder is gone and a file stands in its place: nothing can be written below it.
    QDir(FPaths.SaveDir()).removeRecursively();
    // SaveDir ends with a slash; chopping it gives the folder's own path for the blocking file.
    QFile blocker(FPaths.SaveDir().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const TStampResult r = Stamp(QStringLiteral("U001"), smWorkStart);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, kEntryA);
    ASSERT_TRUE(r.saveFailure);
    // saveFailure holds the exception of the save so the caller can raise it later; here it
    // rethrows as a std::exception.
    EXPECT_THROW(std::rethrow_exception(r.saveFailure), std::exception);
    // The stamp stays in memory for the next save.
    EXPECT_EQ(FRecorder.ThWorkTimeInfoManager()->Count(), 1);
}

// The closing work with a mail server that refuses the connection: the queued notice is
// recorded as failed and the data file is saved.
TEST_F(StationWorkTest, ExitWorkRecordsUnsentNoticesAsFailedAndSaves)
{
    TThMailClientsImpl::Install(FRecorder);
    // Listening on a free local port and then closing it leaves a port nobody listens on, so the
    // mail connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    TThConfigInfo* config = FRecorder.ThConfigInfo();
    config->SetUseSendMailFlg(true);
    config->SetSmtpServer(QStringLiteral("127.0.0.1"));
    config->SetSmtpPortNo(closedPort);
    ASSERT_TRUE(Stamp(QStringLiteral("U001"), smWorkStart).ok);
    // The stamp itself sends nothing; the saved record still shows rsNone for its notice.
    ASSERT_EQ(LoadBack()->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsNone);

    // An empty string means the closing work saved without error; it also empties the queue and
    // stores the failed send as rsWorkStartFail.
    EXPECT_EQ(RunExitWork(FRecorder, FPaths.SaveFile()), QString());
    EXPECT_EQ(FRecorder.ThReserveSendStampMailList()->Count(), 0);
    EXPECT_EQ(LoadBack()->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartFail);
}

TEST_F(StationWorkTest, ExitWorkReturnsTheErrorOfAFailedSave)
{
    TThMailClientsImpl::Install(FRecorder);
    // A path under a folder that does not exist makes the save fail, and the error comes back as
    // text.
    const QString error = RunExitWork(FRecorder, FPaths.SaveDir() + QStringLiteral("missing/access.dat"));
    EXPECT_FALSE(error.isEmpty());
    // Written where it belongs, the same data saves.
    EXPECT_EQ(RunExitWork(FRecorder, FPaths.SaveFile()), QString());
    // Both users added in SetUp reach the file.
    EXPECT_EQ(LoadBack()->ThUserInfoManager()->Count(), 2);
}

TEST_F(StationWorkTest, OpeningTheDataRemovesLeftoversOfKilledSavesAndReportsADamagedFile)
{
    FRecorder.SaveToFile(FPaths.SaveFile());
    const QByteArray saved = ReadBytes(FPaths.SaveFile());
    // Leftovers of an interrupted save carry a .tmp- suffix, one beside the data file and one in
    // the backup folder, each a full copy of the saved data.
    for (const QString& leftover :
         QStringList{FPaths.SaveFile() + QStringLiteral(".tmp-Ab12Cd"),
                     FPaths.AutoBackupDir() + QStringLiteral("2024_05_06.dat.tmp-q1w2e3")}) {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    TThTimeRecorder opened{QString(), QString()};
    EXPECT_TRUE(OpenStationData(opened, FPaths));
    EXPECT_EQ(opened.ThUserInfoManager()->Count(), 2);
    // Hidden is included so that no leftover escapes the listing; only the data file may remain.
    EXPECT_EQ(QDir(FPaths.SaveDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});
    EXPECT_TRUE(QDir(FPaths.AutoBackupDir()).isEmpty());

    // A file cut short is damage: false, and the file stays as it was.
    QFile f(FPaths.SaveFile());
    // Truncating the file to half of its valid bytes leaves it cut short.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(saved.left(saved.size() / 2));
    f.close();
    TThTimeRecorder damaged{QString(), QString()};
    EXPECT_FALSE(OpenStationData(damaged, FPaths));
    EXPECT_EQ(ReadBytes(FPaths.SaveFile()), saved.left(saved.size() / 2));
}

TEST(CardReaderProbe, FailsOnlyWhenTheReaderCannotBeUsed)
{
    QTemporaryDir dir;
    // Points the card reader at a file in a temporary folder; what the file holds decides what the
    // probe finds.
    CardFileGuard card(dir.filePath(QStringLiteral("card.txt")));
    EXPECT_TRUE(ProbeCardReader()) << "no card on a working reader";
    ASSERT_TRUE(card.Put(QStringLiteral("not a card")));
    // Content that is not a card is the case where the probe reports failure.
    EXPECT_FALSE(ProbeCardReader());
    card.Set(QStringLiteral("none"));
    EXPECT_TRUE(ProbeCardReader()) << "no reader at all is not a failure of the reader library";
}

TEST(ClockTexts, DateInGlyphCharactersAndTimeWithABlinkingSeparator)
{
    // An English locale shows that the weekday is still written in Japanese, whatever the locale.
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime tuesday(QDate(2024, 5, 7), QTime(8, 5, 59));
    // Month and day are padded to two digits and followed by three spaces and the weekday in
    // brackets: 7 May 2024 is a Tuesday, 火, and 12 May a Sunday, 日.
    EXPECT_EQ(ClockDateText(tuesday), QStringLiteral("2024/05/07   (火)"));
    EXPECT_EQ(ClockDateText(QDateTime(QDate(2024, 5, 12), QTime(23, 59))),
              QStringLiteral("2024/05/12   (日)"));
    // The separator flips against the previous text: after an empty text or 08:05 it is '#', after
    // 08#05 it is ':'; the seconds of 08:05:59 are dropped.
    EXPECT_EQ(ClockTimeText(tuesday, QString()), QStringLiteral("08#05"));
    EXPECT_EQ(ClockTimeText(tuesday, QStringLiteral("08#05")), QStringLiteral("08:05"));
    EXPECT_EQ(ClockTimeText(tuesday, QStringLiteral("08:05")), QStringLiteral("08#05"));
    // Every character of both texts, digits, slash, spaces, brackets, weekday and '#', must map to
    // a glyph file to be drawn.
    for (const QChar ch : QString(ClockDateText(tuesday) + ClockTimeText(tuesday, QString())))
        EXPECT_FALSE(GlyphFileName(ch).isEmpty()) << QString(ch).toStdString();
}
