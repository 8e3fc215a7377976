// A save killed at any moment: a child process saves a realistic data file (and a backup)
// again and again and is killed with SIGKILL at random moments. After every kill the data
// file loads whole and holds the generation of the last finished save or of the interrupted
// one, never a mix; and the next start removes the temporary files the kills left, so they
// cannot pile up until the disk is full.
#include "KillableChild.h"
#include "RecordsTestSupport.h"
#include "TestGuards.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kSaver = QStringLiteral(TALLYPORT_BINARY_DIR "/tests/records/crash_saver");
constexpr int kKills = 40;

QStringList TemporaryFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

// The generation a file holds, or -1 when it does not load or its three sections disagree.
int GenerationOf(const QString& path, QString* why)
{
    TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
    if (!rec.LoadFromFile(path)) {
        *why = QStringLiteral("does not load");
        return -1;
    }
    const QString users =
        rec.ThUserInfoManager()->Count() ? rec.ThUserInfoManager()->GetItem(0)->Mail_2() : QString();
    const QString settings = rec.ThConfigInfo()->SmtpServer();
    const TThWorkTimeInfoManager& records = *rec.ThWorkTimeInfoManager();
    const QString last = records.Count() ? records.GetItem(records.Count() - 1)->Etc() : QString();
    // Generation 0 has written nothing into the user and the record yet.
    if (settings != QLatin1String("gen-0") && (users != settings || last != settings)) {
        *why = QStringLiteral("sections disagree: %1 / %2 / %3").arg(users, settings, last);
        return -1;
    }
    if (rec.ThUserInfoManager()->Count() != 400 || records.Count() != 20000) {
        *why = QStringLiteral("records missing");
        return -1;
    }
    return settings.mid(4).toInt();
}

int RunToEnd(const QStringList& args)
{
    return RunChildToEnd(kSaver, args);
}

} // namespace

TEST(CrashSave, KilledSavesLeaveALoadableFileAndNoLeftoversAfterARestart)
{
    InstallSettingsGuard installation;
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    ASSERT_TRUE(QFileInfo(kSaver).isExecutable()) << kSaver.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataFile = dir.filePath(QStringLiteral("access.dat"));
    const QString backupDir = dir.filePath(QStringLiteral("backup"));
    ASSERT_EQ(RunToEnd({QStringLiteral("init"), dir.path()}), 0);

    int lastSaved = 0;
    // How long one save takes on this build: the kills are spread over the first few saves. A
    // sanitizer build saves many times slower, and a fixed window would kill before any save ended.
    qint64 saveMicros = 0;
    int leftovers = 0;   // temporary files found after the kills
    int interrupted = 0; // kills after which the file held the interrupted save
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        KillableChild saver(kSaver, {QStringLiteral("run"), dir.path()});
        ASSERT_TRUE(saver.Started());

        // Every start removes what the last kill left before it loads.
        saver.WaitForOutput("\n", 30000, 50);
        const QByteArray& out = saver.Output();
        ASSERT_TRUE(out.startsWith("ready ")) << out.toStdString() << saver.Errors().toStdString();
        EXPECT_EQ(out.left(out.indexOf('\n')).split(' ').value(2), QByteArray("0"))
            << "temporary files after the start";

        if (saveMicros == 0) {
            QElapsedTimer firstSave;
            firstSave.start();
            saver.WaitForOutput("saved ", 30000, 1);
            saveMicros = std::max<qint64>(firstSave.nsecsElapsed() / 1000, 1);
        }
        // Somewhere within the first few saves.
        const qint64 window = std::max<qint64>(90000, 3 * saveMicros);
        saver.KillAfter(QRandomGenerator::global()->bounded(1000, window));
        ASSERT_TRUE(saver.WaitForEnd(10000));
        const qint64 saved = LastNumberAfter(saver.Output(), "saved");
        if (saved >= 0)
            lastSaved = static_cast<int>(saved);

        QString why;
        const int held = GenerationOf(dataFile, &why);
        ASSERT_GE(held, 0) << why.toStdString();
        // The save under way when the process died is either not there at all or complete.
        EXPECT_TRUE(held == lastSaved || held == lastSaved + 1) << held << " after " << lastSaved;
        if (held == lastSaved + 1) {
            ++interrupted;
            lastSaved = held;
        }
        for (const QString& backup : QDir(backupDir).entryList({QStringLiteral("*.dat")}, QDir::Files)) {
            EXPECT_GE(GenerationOf(backupDir + QLatin1Char('/') + backup, &why), 0)
                << backup.toStdString() << ": " << why.toStdString();
        }
        leftovers += static_cast<int>(TemporaryFiles(dir.path()).size() + TemporaryFiles(backupDir).size());
    }
    // The kills did land inside saves: otherwise this test would prove nothing.
    EXPECT_GT(leftovers, 0);
    EXPECT_GT(lastSaved, 0);
    RecordProperty("leftovers", leftovers);
    RecordProperty("interrupted_saves_found_complete", interrupted);

    // A last start without saving: nothing of the crashes stays behind.
    ASSERT_EQ(RunToEnd({QStringLiteral("restart"), dir.path()}), 0);
    EXPECT_EQ(TemporaryFiles(dir.path()), QStringList());
    EXPECT_EQ(TemporaryFiles(backupDir), QStringList());
}

// Only the temporary files of saves go: the data file, backups, the restore's safety copy and
// anything else in the folder stay.
TEST(CrashSave, StartUpCleaningTakesOnlyTemporaryFilesOfSaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList stale = {QStringLiteral("access.dat.tmp-a1B2c3"),
                               QStringLiteral("2024_05_06.dat.tmp-XyZ789"),
                               QStringLiteral("backup.DAT.tmp-000000")};
    const QStringList kept = {
        QStringLiteral("access.dat"),           QStringLiteral("access.dat.old"),
        QStringLiteral("2024_05_06.dat"),       QStringLiteral("notes.txt.tmp-a1B2c3"),
        QStringLiteral("access.dat.tmp-short"), QStringLiteral("access.dat.tmp-a1B2c3d")};
    for (const QString& name : stale + kept)
        ASSERT_TRUE(WriteBytes(dir.filePath(name), "x"));
    QDir().mkpath(dir.filePath(QStringLiteral("folder.dat.tmp-abcdef")));

    EXPECT_EQ(TThTimeRecorder::RemoveStaleSaveFiles(dir.path()), stale.size());
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList expected = kept;
    expected.append(QStringLiteral("folder.dat.tmp-abcdef"));
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(TThTimeRecorder::RemoveStaleSaveFiles(dir.filePath(QStringLiteral("missing"))), 0);
}
