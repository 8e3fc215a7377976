// The station's start after trouble: what a killed save left behind is removed before the
// data file is loaded; the safety copy of a restore cut short is taken back when the data file
// is missing, and one that does not load is damage (the restore question); restores killed at
// random moments leave the old or the restored data, never none and never a mix; and a damaged
// password field is taken for damage (the restore question), not for an empty password that
// would open the administrator window to anyone; a data file written under another cipher key
// ends the start with its own message and is not touched.
#include "CipherKeyTexts.h"
#include "DamagedCipher.h"
#include "KillableChild.h"
#include "records/CodePage932.h"
#include "records/CryptUtils.h"
#include "records/InstallSettings.h"
#include "records/ThConfigInfo.h"
#include "station/StationPaths.h"
#include "station/StationWork.h"
#include "station_fixture.h"
#include "widgets/FormConventions.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>

using namespace StationTest;

namespace {

QByteArray Counted(const QByteArray& bytes)
{
    QByteArray out(4, '\0');
    const auto n = static_cast<quint32>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + bytes;
}

const QString kRestoreRunner = QStringLiteral(TALLYPORT_BINARY_DIR "/tests/station/restore_runner");
const QString kTakenBack =
    QStringLiteral("data file taken back from the safety copy of an interrupted restore: ");

} // namespace

class StationRecoveryTest : public StationFixture
{
};

TEST_F(StationRecoveryTest, StartRemovesTemporaryFilesOfKilledSavesAndKeepsTheData)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThUserInfoManager()->Add(
            MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
    });
    const QString backup = SaveDir() + QStringLiteral("backup/");
    // Full-size copies, as a save killed after writing and before renaming leaves them.
    const QByteArray data = ReadBytes(DataFile());
    ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("access.dat.tmp-Ab12Cd"), data));
    ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("access.dat.tmp-zz99ZZ"), data.left(data.size() / 2)));
    ASSERT_TRUE(WriteBytes(backup + QStringLiteral("2024_05_06.dat.tmp-q1w2e3"), data));
    ASSERT_TRUE(WriteBytes(backup + QStringLiteral("2024_05_05.dat"), data));

    StartStation();
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(QDir(SaveDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("2024_05_05.dat")});
}

TEST_F(StationRecoveryTest, DamagedPasswordFieldAsksTheRestoreQuestion)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("ひみつ"));
    });
    // The enciphered password with four bytes too many: a length no cipher text has.
    const QByteArray field = Counted(EncryptString(CodePage932::FromUnicode(QStringLiteral("ひみつ"))));
    QByteArray bytes = ReadBytes(DataFile());
    const qsizetype at = bytes.indexOf(field);
    ASSERT_GT(at, 0);
    bytes.replace(at, field.size(), Counted(field.mid(4) + QByteArray(4, '\x5a')));
    ASSERT_TRUE(WriteBytes(DataFile(), bytes));

    Seam().QueueAnswers({false});
    StartStation();
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Question);
    EXPECT_EQ(Seam().Messages().first().text, kDamagedFileQuestion);
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), bytes);
}

// A restore that moved the live file aside and died before the backup took its place (as the
// program's earlier versions did it) leaves no data file, the data in access.old and a partial
// copy. The start takes the data back instead of opening an empty register.
TEST_F(StationRecoveryTest, StartTakesBackTheSafetyCopyOfARestoreCutShort)
{
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThUserInfoManager()->Add(
            MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
    });
    const QByteArray data = ReadBytes(DataFile());
    const QString old = SaveDir() + QStringLiteral("access.old");
    ASSERT_TRUE(QFile::rename(DataFile(), old));
    ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("access.dat.tmp-Ab12Cd"), data.left(data.size() / 3)));

    TraceGuard traces;
    StartStation();
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(ReadBytes(DataFile()), data);
    EXPECT_EQ(QDir(SaveDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("access.dat")});
    EXPECT_TRUE(traces.All().contains(kTakenBack + old)) << traces.All().toStdString();
}

// A safety copy that does not load whole is no data file: without a data file beside it the
// start asks the damaged-data question as for a damaged data file, and the copy stays as it
// is for a person to look at; answered No, nothing is written. Beside a data file it is not
// used.
TEST_F(StationRecoveryTest, SafetyCopyThatDoesNotLoadIsDamageAndOneBesideADataFileIsLeftAlone)
{
    QDir().mkpath(SaveDir() + QStringLiteral("backup"));
    TThTimeRecorder full(QStringLiteral("s"), QStringLiteral("b"));
    full.ThUserInfoManager()->Add(
        MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
    const QString scratch = SaveDir() + QStringLiteral("scratch.bin");
    full.SaveToFile(scratch);
    const QByteArray data = ReadBytes(scratch);
    QFile::remove(scratch);
    const QString old = SaveDir() + QStringLiteral("access.old");

    struct Case
    {
        const char* name;
        QByteArray oldBytes;
        bool liveBeside;
    };
    for (const Case& c :
         {Case{"empty stand-in", QByteArray(), false}, Case{"cut in half", data.left(data.size() / 2), false},
          Case{"beside a data file", data, true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataFile());
        ASSERT_TRUE(WriteBytes(old, c.oldBytes));
        if (c.liveBeside) {
            TThTimeRecorder other(QStringLiteral("s"), QStringLiteral("b"));
            other.SaveToFile(DataFile());
        }
        const bool damaged = !c.liveBeside;
        TraceGuard traces;
        Seam().Clear();
        Seam().QueueAnswers({false});
        StartStation();
        EXPECT_EQ(Seam().MessageTexts(), damaged ? QStringList{kDamagedFileQuestion} : QStringList());
        EXPECT_EQ(FormMain->TerminateRequested(), damaged);
        DestroyStationForms();
        EXPECT_EQ(ReadBytes(old), c.oldBytes);
        EXPECT_EQ(QFileInfo::exists(DataFile()), c.liveBeside);
        EXPECT_FALSE(traces.All().contains(kTakenBack));
    }
}

// Answered Yes, the start goes on with an empty register as after a damaged data file; the
// damaged safety copy is still left as it is.
TEST_F(StationRecoveryTest, DamagedSafetyCopyAnsweredYesStartsEmptyAndKeepsIt)
{
    QDir().mkpath(SaveDir() + QStringLiteral("backup"));
    const QString old = SaveDir() + QStringLiteral("access.old");
    ASSERT_TRUE(WriteBytes(old, QByteArray("not a data file")));
    Seam().QueueAnswers({true});
    StartStation();
    EXPECT_EQ(Seam().MessageTexts(), QStringList{kDamagedFileQuestion});
    EXPECT_FALSE(FormMain->TerminateRequested());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(old), QByteArray("not a data file"));
    EXPECT_EQ(LoadBack(DataFile())->ThUserInfoManager()->Count(), 0);
}

// A data file written under another cipher key of install.ini is whole, not damaged: the start
// says so in an error box and ends, without the damaged-data question, and the file (or the
// safety copy of a restore cut short, when that is all there is) keeps its bytes, its inode and
// its time, with nothing beside it. With install.ini put right every password is back.
struct OtherKeyCase
{
    const char* name;
    QByteArray key;
    QByteArray iv;
    bool safetyCopy; // the data lie only in access.old
};

class OtherCipherKeyStart : public StationFixture, public ::testing::WithParamInterface<OtherKeyCase>
{
};

TEST_P(OtherCipherKeyStart, EndsWithItsOwnMessageAndLeavesTheFileAsItWas)
{
    const OtherKeyCase& c = GetParam();
    WriteDataFile([](TThTimeRecorder& r) {
        r.ThUserInfoManager()->Add(
            MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
        r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
        r.ThConfigInfo()->SetAdminPassword(QStringLiteral("ひみつ"));
        r.ThConfigInfo()->SetSmtpPassword(QStringLiteral("smtp-pw"));
    });
    const QString file = c.safetyCopy ? SaveDir() + QStringLiteral("access.old") : DataFile();
    if (c.safetyCopy) {
        ASSERT_TRUE(QFile::rename(DataFile(), file));
    }
    const QByteArray bytes = ReadBytes(file);
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

    InstallSettings other;
    other.SetCipherKey(c.key);
    other.SetCipherIV(c.iv);
    FSettings.Set(other);
    StartStation();
    ASSERT_EQ(Seam().Messages().size(), 1) << Seam().MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Error);
    EXPECT_EQ(Seam().Messages().first().text, ProgramEndsMessage(kOtherCipherKeyText));
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError()); // the program's exit code says so
    EXPECT_FALSE(FormMain->TimerCardReader().Enabled());
    DestroyStationForms();

    EXPECT_EQ(ReadBytes(file), bytes);
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(QDir(SaveDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    EXPECT_TRUE(QDir(SaveDir() + QStringLiteral("backup")).isEmpty());

    FSettings.Set(InstallSettings());
    Seam().Clear();
    StartStation();
    EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
    EXPECT_EQ(Recorder().ThConfigInfo()->AdminPassword(), QStringLiteral("ひみつ"));
    EXPECT_EQ(Recorder().ThConfigInfo()->SmtpPassword(), QStringLiteral("smtp-pw"));
}

// Another IV in install.ini with passwords of a block or more, or one damaged byte in the SMTP
// password while the others decipher: the key is right, so the station runs (no box). Its save
// at the end keeps every stored password's bytes, so with install.ini put right, or the SMTP
// password set anew, nothing was lost.
TEST_F(StationRecoveryTest, WrongVectorOrOneDamagedPasswordRunsAndKeepsEveryPassword)
{
    const QString admin = QStringLiteral("adminpass1");
    const QString pop3 = QStringLiteral("poppass123");
    const QString smtp = QStringLiteral("smtp-password");
    struct Case
    {
        const char* name;
        bool otherVector;
        bool damageSmtp;
    };
    for (const Case& c : {Case{"another IV", true, false}, Case{"damaged SMTP password", false, true}}) {
        SCOPED_TRACE(c.name);
        WriteDataFile([&](TThTimeRecorder& r) {
            r.ThUserInfoManager()->Add(
                MakeUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("01")));
            r.ThConfigInfo()->SetUseAdminPasswordFlg(true);
            r.ThConfigInfo()->SetAdminPassword(admin);
            r.ThConfigInfo()->SetSmtpPassword(smtp);
            r.ThConfigInfo()->SetPop3Password(pop3);
        });
        QByteArray bytes = ReadBytes(DataFile());
        const QByteArray field = Counted(EncryptString(CodePage932::FromUnicode(smtp)));
        QByteArray damaged;
        if (c.damageSmtp) {
            const qsizetype at = bytes.indexOf(field);
            ASSERT_GT(at, 0);
            bytes.replace(at + 4, field.size() - 4, DamagedLastBlock(field.mid(4)));
            damaged = bytes.mid(at, field.size());
            ASSERT_TRUE(WriteBytes(DataFile(), bytes));
        }
        if (c.otherVector) {
            InstallSettings other;
            other.SetCipherIV(QByteArray::fromHex("0001020304050607"));
            FSettings.Set(other);
        }
        TraceGuard traces;
        Seam().Clear();
        StartStation();
        EXPECT_TRUE(Seam().Messages().isEmpty()) << Seam().MessageTexts().join(u'\n').toStdString();
        EXPECT_FALSE(FormMain->TerminateRequested());
        EXPECT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
        if (c.damageSmtp) {
            EXPECT_EQ(Recorder().ThConfigInfo()->AdminPassword(), admin);
            EXPECT_TRUE(traces.All().contains(
                QStringLiteral("the stored SMTP password does not decipher (damaged, or another CipherIV)")));
        } else {
            EXPECT_NE(Recorder().ThConfigInfo()->AdminPassword(), admin);
        }
        DestroyStationForms(); // the closing work saves the data file

        FSettings.Set(InstallSettings());
        const auto back = LoadBack(DataFile());
        EXPECT_EQ(back->ThConfigInfo()->AdminPassword(), admin);
        EXPECT_EQ(back->ThConfigInfo()->Pop3Password(), pop3);
        if (c.damageSmtp) {
            EXPECT_TRUE(ReadBytes(DataFile()).contains(damaged));
        } else {
            EXPECT_EQ(back->ThConfigInfo()->SmtpPassword(), smtp);
        }
        QFile::remove(DataFile());
    }
}

// A data file holding one stored password only, which does not decipher: another key or a
// damaged field, nobody can tell; the box names both, and the backup folder to copy from.
TEST_F(StationRecoveryTest, OnlyStoredPasswordFailingNamesBothCausesAndTheBackupFolder)
{
    WriteDataFile([](TThTimeRecorder& r) { r.ThConfigInfo()->SetSmtpPassword(QStringLiteral("smtp-pw")); });
    QByteArray bytes = ReadBytes(DataFile());
    const QByteArray empty = Counted(EncryptString(QByteArray()));
    // The administrator's and POP3's fields without cipher text, as an empty password may be.
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = bytes.indexOf(empty);
        ASSERT_GT(at, 0);
        bytes.replace(at, empty.size(), Counted(QByteArray()));
    }
    const QByteArray field = Counted(EncryptString(QByteArray("smtp-pw")));
    const qsizetype at = bytes.indexOf(field);
    ASSERT_GT(at, 0);
    InstallSettings other;
    other.SetCipherKey("another key text");
    FSettings.Set(other);
    bytes.replace(at, field.size(), Counted(EncryptString(QByteArray("smtp-pw"))));
    FSettings.Set(InstallSettings());
    ASSERT_TRUE(WriteBytes(DataFile(), bytes));

    StartStation();
    ASSERT_EQ(Seam().Messages().size(), 1);
    EXPECT_EQ(Seam().Messages().first().kind, TMessageKind::Error);
    EXPECT_EQ(Seam().Messages().first().text,
              ProgramEndsMessage(ECipherKeyMismatch(ECipherKeyMismatch::Cause::OtherKeyOrDamage)
                                     .TextWithBackupFolder(SaveDir() + QStringLiteral("backup/"))));
    EXPECT_TRUE(Seam().Messages().first().text.contains(SaveDir() + QStringLiteral("backup/")));
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OtherCipherKeyStart,
    ::testing::Values(OtherKeyCase{"AnotherKey", QByteArray("another key text"), InstallSettings().CipherIV(),
                                   false},
                      OtherKeyCase{"EmptiedKey", QByteArray(), InstallSettings().CipherIV(), false},
                      OtherKeyCase{"AnotherVector", InstallSettings().CipherKey(),
                                   QByteArray::fromHex("0001020304050607"), false},
                      OtherKeyCase{"SafetyCopyOfARestoreCutShort", QByteArray("another key text"),
                                   InstallSettings().CipherIV(), true}),
    [](const ::testing::TestParamInfo<OtherKeyCase>& info) { return std::string(info.param.name); });

namespace {

// Which of the two data sets a file holds: "set-a", "set-b", or why it is neither.
QString SetOf(const TThTimeRecorder& rec, int records)
{
    const QString users =
        rec.ThUserInfoManager()->Count() ? rec.ThUserInfoManager()->GetItem(0)->Mail_2() : QString();
    const QString settings = rec.ThConfigInfo()->SmtpServer();
    const TThWorkTimeInfoManager& list = *rec.ThWorkTimeInfoManager();
    const QString last = list.Count() ? list.GetItem(list.Count() - 1)->Etc() : QString();
    if (users != settings || last != settings)
        return QStringLiteral("mixed: %1 / %2 / %3").arg(users, settings, last);
    if (rec.ThUserInfoManager()->Count() != 400 || list.Count() != records)
        return QStringLiteral("records missing: %1 users, %2 records")
            .arg(rec.ThUserInfoManager()->Count())
            .arg(list.Count());
    return settings;
}

} // namespace

// A restore killed at a random moment, into a register holding one of the two data sets or
// into one without a data file.
struct KilledRestoreCase
{
    const char* name;
    bool emptyRegister; // the data file is removed before each restore
};

class KilledRestore : public ::testing::TestWithParam<KilledRestoreCase>
{
};

// Restores of a large backup killed with SIGKILL at random moments by a real child process,
// each followed by the station's start: it finds the data it had or the backup's, whole, and
// never asks the damaged-data question. A register without a data file has none or the whole
// backup afterwards, never one of no bytes, and no safety copy at all. A safety copy that a
// kill left and that the live file holds as well is not kept again by the next restore.
TEST_P(KilledRestore, StartFindsTheOldOrTheRestoredDataNeverNoneNorAMix)
{
    constexpr int kRecords = 200000;
    constexpr int kMaxKills = 24;
    const bool emptyRegister = GetParam().emptyRegister;
    DataFoldersGuard folders;
    InstallSettingsGuard installation;
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    ASSERT_TRUE(QFileInfo(kRestoreRunner).isExecutable()) << kRestoreRunner.toStdString();
    const TStationPaths paths = TStationPaths::Init();
    const QString dir = paths.SaveDir();
    const QString live = paths.SaveFile();
    const QString old = dir + QStringLiteral("access.old");
    // The backups lie in the automatic-backup folder, the start's cleaning passes over it too.
    const QString backupOf[2] = {paths.AutoBackupDir() + QStringLiteral("2024_05_06.dat"),
                                 paths.AutoBackupDir() + QStringLiteral("2024_05_07.dat")};
    const QString setName[2] = {QStringLiteral("set-a"), QStringLiteral("set-b")};
    for (int i = 0; i < 2; ++i) {
        KillableChild make(kRestoreRunner,
                           {QStringLiteral("make"), backupOf[i], setName[i], QString::number(kRecords)});
        ASSERT_TRUE(make.WaitForEnd(60000));
        ASSERT_EQ(make.ExitCode(), 0) << make.Errors().toStdString();
    }
    const QByteArray backupBytes[2] = {ReadBytes(backupOf[0]), ReadBytes(backupOf[1])};

    // The set the register holds (-1: none, no data file); each restore brings in the other.
    int current = -1;
    const auto prepare = [&] {
        if (emptyRegister) {
            QFile::remove(live);
            current = -1;
        } else if (current < 0) {
            ASSERT_TRUE(QFile::copy(backupOf[0], live));
            current = 0;
        }
    };

    // Runs a restore of the other set and kills it delayUs after its "ready" (never when
    // negative); what it printed.
    const auto runRestore = [&](qint64 delayUs) -> QByteArray {
        KillableChild runner(kRestoreRunner,
                             {QStringLiteral("restore"), dir, backupOf[current == 1 ? 0 : 1]});
        EXPECT_TRUE(runner.Started());
        runner.WaitForOutput("\n", 30000, 5);
        EXPECT_TRUE(runner.Output().startsWith("ready"))
            << runner.Output().toStdString() << runner.Errors().toStdString();
        if (delayUs >= 0)
            runner.KillAfter(delayUs);
        EXPECT_TRUE(runner.WaitForEnd(30000));
        if (runner.EndedByItself()) {
            EXPECT_EQ(runner.ExitCode(), 0) << runner.Output().toStdString();
        }
        return runner.Output();
    };

    // One whole restore tells when it begins to change files and when it ends; half the kills
    // land anywhere in it, half while it changes files. A restore that a kill came too late for
    // tells it again: the first one, with nothing in the caches yet, may be far slower.
    prepare();
    const QByteArray whole = runRestore(-1);
    qint64 filesUs = LastNumberAfter(whole, "files");
    qint64 doneUs = LastNumberAfter(whole, "done");
    ASSERT_TRUE(filesUs > 0 && doneUs > filesUs) << whole.toStdString();
    current = 1;

    QElapsedTimer budget;
    budget.start();
    int midway = 0; // kills that left a safety copy or a temporary copy behind
    int switched = 0;
    int kills = 0;
    int sameLeftovers = 0; // restores that met a safety copy the live file holds as well
    // A slow build (a sanitizer, a loaded machine) gets fewer kills in the time; it goes on a
    // while longer, past the number of kills too, only until the kills have both landed midway
    // and let a restore through, and (in a register holding data) a restore has met a safety
    // copy that the live file holds as well.
    const auto goOn = [&] {
        if (midway == 0 || switched == 0 || (!emptyRegister && sameLeftovers == 0))
            return budget.elapsed() < 90000;
        return kills < kMaxKills && budget.elapsed() < 25000;
    };
    for (; goOn(); ++kills) {
        SCOPED_TRACE(kills);
        prepare();
        const bool leftoverIsLive = QFileInfo::exists(old) && ReadBytes(old) == ReadBytes(live);
        if (leftoverIsLive)
            ++sameLeftovers;
        QRandomGenerator& random = *QRandomGenerator::global();
        const qint64 delay =
            kills % 2 ? filesUs + random.bounded(doneUs - filesUs + 1) : random.bounded(doneUs + doneUs / 2);
        const QByteArray said = runRestore(delay);
        const qint64 saidFilesUs = LastNumberAfter(said, "files");
        const qint64 saidDoneUs = LastNumberAfter(said, "done");
        if (saidFilesUs > 0 && saidDoneUs > saidFilesUs) {
            filesUs = saidFilesUs;
            doneUs = saidDoneUs;
        }
        const QStringList left = QDir(dir).entryList(
            {QStringLiteral("access.old"), QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
        if (!left.isEmpty())
            ++midway;
        if (emptyRegister) {
            EXPECT_FALSE(QFileInfo::exists(old)) << "a second name in a register without data file";
        }
        const QStringList aside = QDir(dir).entryList({QStringLiteral("access_*.old")}, QDir::Files);
        EXPECT_LE(aside.size(), 1);
        if (leftoverIsLive) {
            EXPECT_TRUE(aside.isEmpty())
                << "a safety copy the live file holds as well was kept as " << aside.join(u' ').toStdString();
        }
        const QFileInfo liveFile(live);
        ASSERT_TRUE(!liveFile.exists() || liveFile.size() > 0) << "a data file of no bytes";

        // The next start, as the station makes it.
        TThTimeRecorder started{QString(), QString()};
        ASSERT_TRUE(OpenStationData(started, paths)) << "the start asks the damaged-data question";
        int held = -1;
        if (QFileInfo::exists(live)) {
            const QString set = SetOf(started, kRecords);
            ASSERT_TRUE(set == setName[0] || set == setName[1]) << set.toStdString();
            held = set == setName[0] ? 0 : 1;
        } else {
            ASSERT_TRUE(emptyRegister) << "the data file is gone";
            ASSERT_EQ(started.ThUserInfoManager()->Count(), 0);
            ASSERT_EQ(started.ThWorkTimeInfoManager()->Count(), 0);
        }
        if (held != current) {
            ++switched;
            current = held;
        }
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(ReadBytes(backupOf[i]), backupBytes[i]) << "a restored backup was changed";
        // Safety copies kept aside for holding data the live file does not: removed here only
        // to keep the test's disk use small.
        for (const QString& name : aside)
            QFile::remove(dir + name);
    }
    // The kills did land inside restores, and some restores got through: otherwise this test
    // would prove nothing. Where the register holds data, a kill before the copy left a
    // safety copy that the live file holds as well, so the check that the next restore does not
    // keep it again did run. (Without a data file there is never a safety copy.)
    EXPECT_GT(midway, 0);
    EXPECT_GT(switched, 0);
    if (!emptyRegister) {
        EXPECT_GT(sameLeftovers, 0);
    }
    RecordProperty("kills", kills);
    RecordProperty("kills_midway", midway);
    RecordProperty("restores_through", switched);
    RecordProperty("leftovers_same_as_live", sameLeftovers);
    RecordProperty("files_us", static_cast<int>(filesUs));
    RecordProperty("restore_us", static_cast<int>(doneUs));
}

INSTANTIATE_TEST_SUITE_P(Registers, KilledRestore,
                         ::testing::Values(KilledRestoreCase{"HoldingData", false},
                                           KilledRestoreCase{"WithoutDataFile", true}),
                         [](const ::testing::TestParamInfo<KilledRestoreCase>& info) {
                             return std::string(info.param.name);
                         });
