// The backup page's restore with real files in a temporary data home: every failure and its
// roll-back, restores from the ".old" file and the live file themselves (the chosen file is only
// read), a safety copy left over from a restore cut short, a disk that fills during the copy, a
// register without a data file, and pages that fail to fill.

#include "BackupPageFixture.h"
#include "CipherKeyTexts.h"
#include "TestGuards.h"
#include "records/DateTime.h"
#include "records/InstallSettings.h"
#include "records/Stream.h"
#include "records/SystemReason.h"
#include "widgets/FormConventions.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace BackupPageTest;

namespace {

// ---- restore and its failures ----------------------------------------------------------------

enum class Backup
{
    Good,
    Missing,
    Unreadable,
    OtherKey // whole, written under another cipher key of install.ini
};
enum class Fail
{
    None,
    MoveStaleOldAside,
    KeepLiveAsOld,
    Copy
};
enum class LiveAfter
{
    Backup,
    Previous
};

struct RestoreCase
{
    const char* name;
    Backup backup;
    bool liveDamaged; // the live file itself does not load
    bool staleOld;    // an ".old" file from an earlier restore lies beside the live file
    Fail fail;
    QStringList messages;
    // The failed step the first message names on its second line (%1 the live file, %2 the
    // safety copy, %3 the backup, %4 the safety copy's dated name) and the system's reason.
    const char* step;
    int reason;
    LiveAfter live;
    QStringList users; // in memory afterwards
    bool pagesShowBackup;
};

class RestoreCases : public BackupPage, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(RestoreCases, EndsAsTheFailureTableSays)
{
    const RestoreCase& c = GetParam();
    if (c.liveDamaged) {
        ASSERT_TRUE(WriteBytes(FHome.LiveFile(), kGarbage));
        FLiveBytes = kGarbage;
    }
    if (c.staleOld) {
        ASSERT_TRUE(WriteBytes(OldFile(), "stale"));
    }
    QString backup = FBackupFile;
    if (c.backup == Backup::Missing)
        backup = FHome.Documents() + QStringLiteral("no-such-backup.dat");
    if (c.backup == Backup::Unreadable) {
        ASSERT_TRUE(WriteBytes(backup, kGarbage));
    }
    if (c.backup == Backup::OtherKey) {
        auto data = NewRecorder();
        ASSERT_TRUE(data->LoadFromFile(backup));
        InstallSettings other = InstallSettings::Current();
        other.SetCipherKey("another key text");
        InstallSettingsGuard otherKey(other);
        // Passwords kept as read would keep their bytes: new ones are enciphered under this key.
        data->ThConfigInfo()->SetUseAdminPasswordFlg(true);
        data->ThConfigInfo()->SetAdminPassword(QStringLiteral("admin-under-another-key"));
        data->ThConfigInfo()->SetSmtpPassword(QStringLiteral("smtp-under-another-key"));
        data->ThConfigInfo()->SetPop3Password(QStringLiteral("pop3-under-another-key"));
        data->SaveToFile(backup);
        FBackupBytes = ReadBytes(backup);
    }

    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30)));
    const QString aside = FHome.SaveDir() + QStringLiteral("access_2024_06_01_102030.old");
    FailingOps ops;
    const QString live = FHome.LiveFile();
    const QString old = OldFile();
    ops.FailCopy = c.fail == Fail::Copy;
    ops.FailLink = c.fail == Fail::KeepLiveAsOld;
    ops.FailRename = [&](const QString& from, const QString& to) {
        switch (c.fail) {
        case Fail::MoveStaleOldAside:
            return from == old && to != live;
        default:
            return false;
        }
    };
    TScopedBackupFileOps useOps(ops);

    const QString shown = Restore(backup);

    QStringList messages = c.messages;
    if (*c.step) {
        messages.first() += QStringLiteral("\r\n") +
                            QString::fromUtf8(c.step)
                                .replace(QStringLiteral("%1"), live)
                                .replace(QStringLiteral("%2"), old)
                                .replace(QStringLiteral("%3"), backup)
                                .replace(QStringLiteral("%4"), aside) +
                            QStringLiteral(": ") + SystemReasonText(c.reason);
    }
    EXPECT_EQ(FSeam.MessageTexts(), messages)
        << FSeam.MessageTexts().join(u'|').toStdString() << "\nexpected\n"
        << messages.join(u'|').toStdString();
    switch (c.live) {
    case LiveAfter::Backup:
        EXPECT_EQ(ReadBytes(live), FBackupBytes);
        break;
    case LiveAfter::Previous:
        EXPECT_EQ(ReadBytes(live), FLiveBytes);
        break;
    }
    EXPECT_EQ(UserIds(*FRecorder), c.users);
    if (c.pagesShowBackup) {
        EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
    }
    if (c.staleOld) {
        EXPECT_EQ(ReadBytes(old), c.fail == Fail::MoveStaleOldAside ? QByteArray("stale") : QByteArray());
    } else {
        EXPECT_FALSE(QFileInfo::exists(old));
    }
    EXPECT_TRUE(FilesIn(FHome.SaveDir(), QStringLiteral("*.tmp-*")).isEmpty());
    if (c.backup == Backup::Good || c.backup == Backup::OtherKey) {
        EXPECT_EQ(ReadBytes(backup), FBackupBytes) << "the chosen file is only read";
    }
}

const QStringList kLiveUsers{QStringLiteral("L1")};
const QStringList kUnchanged{QStringLiteral("L1"), QStringLiteral("NEW")};

INSTANTIATE_TEST_SUITE_P(Table, RestoreCases,
                         ::testing::Values(RestoreCase{"Success",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kRestored},
                                                       "",
                                                       0,
                                                       LiveAfter::Backup,
                                                       {QStringLiteral("B1")},
                                                       true},
                                           RestoreCase{"MissingBackup",
                                                       Backup::Missing,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kCopyFailed},
                                                       "%3 を開けません",
                                                       ENOENT,
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"UnreadableBackup",
                                                       Backup::Unreadable,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kLoadFailed},
                                                       "",
                                                       0,
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"BackupUnderAnotherCipherKey",
                                                       Backup::OtherKey,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kOtherCipherKeyText},
                                                       "",
                                                       0,
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"UnreadableBackupAndDamagedLiveFile",
                                                       Backup::Unreadable,
                                                       true,
                                                       false,
                                                       Fail::None,
                                                       {kLoadFailed, kMaybeDamaged},
                                                       "",
                                                       0,
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"StaleOldCannotBeMovedAside",
                                                       Backup::Good,
                                                       false,
                                                       true,
                                                       Fail::MoveStaleOldAside,
                                                       {kOldDeleteFailed},
                                                       "%2 を %4 に移せません",
                                                       FailingOps::kRefused,
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"LiveCannotBeKeptAsSafetyCopy",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::KeepLiveAsOld,
                                                       {kLiveMoveFailed},
                                                       "%1 を %2 として残せません",
                                                       FailingOps::kRefused,
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"CopyFails",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::Copy,
                                                       {kCopyFailed},
                                                       "%3 を %1 にコピーできません",
                                                       FailingOps::kRefused,
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"PreviousFileCannotBeReloaded",
                                                       Backup::Good,
                                                       true,
                                                       false,
                                                       Fail::Copy,
                                                       {kCopyFailed, kMaybeDamaged},
                                                       "%3 を %1 にコピーできません",
                                                       FailingOps::kRefused,
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false}),
                         [](const ::testing::TestParamInfo<RestoreCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the file chosen for a restore is only read ----------------------------------------------

enum class Chosen
{
    SafetyCopy,            // access.old, as a restore cut short leaves it
    SafetyCopyOtherPath,   // the same file through another spelling of its folder
    LiveFile,              // access.dat itself
    SafetyCopyWithoutLive, // access.old while no access.dat exists
};

struct ChosenCase
{
    const char* name;
    Chosen chosen;
    bool failCopy;
};

class RestoreChosenFile : public BackupPage, public ::testing::WithParamInterface<ChosenCase>
{
};

TEST_P(RestoreChosenFile, StaysAsItWasAndTheDiskHoldsWhatMemoryHolds)
{
    const ChosenCase& c = GetParam();
    const QString live = FHome.LiveFile();
    QString chosen = OldFile();
    QByteArray chosenBytes = FBackupBytes;
    QStringList expected{QStringLiteral("B1")};
    switch (c.chosen) {
    case Chosen::SafetyCopy:
    case Chosen::SafetyCopyWithoutLive:
        ASSERT_TRUE(WriteBytes(OldFile(), FBackupBytes));
        break;
    case Chosen::SafetyCopyOtherPath:
        ASSERT_TRUE(WriteBytes(OldFile(), FBackupBytes));
        chosen = FHome.SaveDir() + QStringLiteral("../Tallyport/./access.old");
        break;
    case Chosen::LiveFile:
        chosen = live;
        chosenBytes = FLiveBytes;
        expected = QStringList{QStringLiteral("L1")};
        break;
    }
    const bool hadLive = c.chosen != Chosen::SafetyCopyWithoutLive;
    if (!hadLive) {
        ASSERT_TRUE(QFile::remove(live));
    }
    FailingOps ops;
    ops.FailCopy = c.failCopy;
    TScopedBackupFileOps useOps(ops);

    Restore(chosen);

    EXPECT_EQ(ReadBytes(chosen), chosenBytes) << "the chosen file is only read";
    if (c.failCopy) {
        EXPECT_EQ(FirstLines(FSeam.MessageTexts()), QStringList{kCopyFailed});
        EXPECT_EQ(ReadBytes(live), FLiveBytes);
        EXPECT_EQ(UserIds(*FRecorder), kLiveUsers);
    } else {
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{kRestored});
        EXPECT_EQ(ReadBytes(live), chosenBytes);
        EXPECT_EQ(UserIds(*FRecorder), expected);
    }
    // What memory holds is what the live file holds: a crash now starts with the same data.
    const QString fromMemory = FHome.Root() + QStringLiteral("/memory.dat");
    FRecorder->SaveToFile(fromMemory);
    EXPECT_EQ(ReadBytes(fromMemory), ReadBytes(live));
    // No safety copy is left behind but the chosen file.
    QStringList expectedFiles{QStringLiteral("access.dat")};
    if (c.chosen != Chosen::LiveFile)
        expectedFiles << QStringLiteral("access.old");
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreChosenFile,
    ::testing::Values(ChosenCase{"SafetyCopy", Chosen::SafetyCopy, false},
                      ChosenCase{"SafetyCopyCopyFails", Chosen::SafetyCopy, true},
                      ChosenCase{"SafetyCopyOtherPath", Chosen::SafetyCopyOtherPath, false},
                      ChosenCase{"SafetyCopyWithoutLive", Chosen::SafetyCopyWithoutLive, false},
                      ChosenCase{"LiveFile", Chosen::LiveFile, false},
                      ChosenCase{"LiveFileCopyFails", Chosen::LiveFile, true}),
    [](const ::testing::TestParamInfo<ChosenCase>& info) { return std::string(info.param.name); });

// ---- a safety copy left over from a restore cut short ----------------------------------------

enum class Leftover
{
    Different,  // data the live file does not hold: maybe their last copy
    SameBytes,  // a copy of the live file
    SecondName, // the live file under a second name, as a kill before the copy leaves it
};

struct LeftoverCase
{
    const char* name;
    Leftover leftover;
    bool failDelete;
    QStringList messages;
    QStringList filesAfter; // in the data folder
};

class StaleSafetyCopy : public BackupPage, public ::testing::WithParamInterface<LeftoverCase>
{
};

// A leftover the live file holds as well is removed, so that restores after interrupted ones
// do not pile up copies; a different one is kept under a dated name.
TEST_P(StaleSafetyCopy, IsRemovedWhenTheLiveFileHoldsItAndKeptAsideOtherwise)
{
    const LeftoverCase& c = GetParam();
    switch (c.leftover) {
    case Leftover::Different:
        ASSERT_TRUE(WriteBytes(OldFile(), "the last copy of something"));
        break;
    case Leftover::SameBytes:
        ASSERT_TRUE(WriteBytes(OldFile(), FLiveBytes));
        break;
    case Leftover::SecondName:
        ASSERT_EQ(
            ::link(QFile::encodeName(FHome.LiveFile()).constData(), QFile::encodeName(OldFile()).constData()),
            0);
        break;
    }
    const QByteArray oldBytes = ReadBytes(OldFile());
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30)));
    FailingOps ops;
    ops.FailDelete = c.failDelete;
    TScopedBackupFileOps useOps(ops);

    Restore(FBackupFile);

    EXPECT_EQ(FirstLines(FSeam.MessageTexts()), c.messages);
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.filesAfter);
    if (c.leftover == Leftover::Different) {
        EXPECT_EQ(ReadBytes(FHome.SaveDir() + QStringLiteral("access_2024_06_01_102030.old")), oldBytes);
    }
    if (c.failDelete) {
        EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
        EXPECT_EQ(ReadBytes(OldFile()), oldBytes);
        EXPECT_EQ(UserIds(*FRecorder), kUnchanged);
    } else {
        EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
        EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")});
    }
}

const QStringList kLiveOnly{QStringLiteral("access.dat")};

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleSafetyCopy,
    ::testing::Values(LeftoverCase{"Different",
                                   Leftover::Different,
                                   false,
                                   {kRestored},
                                   {QStringLiteral("access.dat"),
                                    QStringLiteral("access_2024_06_01_102030.old")}},
                      LeftoverCase{"SameBytes", Leftover::SameBytes, false, {kRestored}, kLiveOnly},
                      LeftoverCase{"SecondName", Leftover::SecondName, false, {kRestored}, kLiveOnly},
                      LeftoverCase{"SameBytesCannotBeRemoved",
                                   Leftover::SameBytes,
                                   true,
                                   {kOldDeleteFailed},
                                   {QStringLiteral("access.dat"), QStringLiteral("access.old")}}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

// ---- a disk that fills during the copy -------------------------------------------------------

// The copy stops half-way, a write short and the next one refused: the copy fails with its
// message, the temporary file goes, and the live file (or its absence) stays as it was.
TEST_F(BackupPage, CopyOntoAFullDiskFailsAndLeavesTheLiveFile)
{
    // A backup of a few of the copy's buffers, so that one write is cut short.
    auto large = NewRecorder();
    for (int i = 0; i < 30000; ++i)
        AddUser(*large, QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')),
                QStringLiteral("バックアップの利用者 %1").arg(i), QStringLiteral("user%1@example.jp").arg(i));
    large->SaveToFile(FBackupFile);
    const QByteArray backupBytes = ReadBytes(FBackupFile);
    ASSERT_GT(backupBytes.size(), 2 * 1024 * 1024);

    for (const bool hadLive : {true, false}) {
        SCOPED_TRACE(hadLive ? "live file" : "no live file");
        if (!hadLive) {
            ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
        }
        FSeam.Clear();
        {
            FileSizeLimitGuard full(static_cast<rlim_t>(backupBytes.size() * 3 / 5));
            ASSERT_TRUE(full.Ok());
            Restore(FBackupFile);
        }
        EXPECT_EQ(FirstLines(FSeam.MessageTexts()), QStringList{kCopyFailed});
        if (hadLive) {
            EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
            EXPECT_EQ(UserIds(*FRecorder), kLiveUsers);
        } else {
            EXPECT_FALSE(QFileInfo::exists(FHome.LiveFile()));
            EXPECT_TRUE(UserIds(*FRecorder).isEmpty());
        }
        EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden),
                  hadLive ? kLiveOnly : QStringList());
        EXPECT_EQ(ReadBytes(FBackupFile), backupBytes);
    }
}

// The copy over the live file keeps the live file's access and group, whatever the backup's:
// a register the station keeps private stays private, one a group shares stays shared.
TEST_F(BackupPage, RestoredLiveFileKeepsTheLiveFilesAccessAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the live file the group users";
    ASSERT_EQ(::chmod(QFile::encodeName(FBackupFile).constData(), 0644), 0);
    const QByteArray live = QFile::encodeName(FHome.LiveFile());
    for (const int mode : {0600, 0640, 0660}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(WriteBytes(FHome.LiveFile(), FLiveBytes));
        ASSERT_EQ(::chown(live.constData(), 0, kSharedGroupID), 0);
        ASSERT_EQ(::chmod(live.constData(), static_cast<mode_t>(mode)), 0);
        FSeam.Clear();
        const QString shown = Restore(FBackupFile);
        EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
        const TFileStat after = StatOf(FHome.LiveFile());
        EXPECT_EQ(after.mode, mode);
        EXPECT_EQ(after.group, kSharedGroupID);
        EXPECT_EQ(after.user, 0u);
        EXPECT_EQ(FRecorder->ThConfigInfo()->SmtpPassword(), QStringLiteral("pw-backup"));
    }
}

// The register as a start left it that answered Yes to the damaged-data question: no live file,
// and maybe a safety copy that did not load.
TEST_F(BackupPage, WithoutALiveFile)
{
    // A good backup takes the place of the missing file: the copy renamed into place is the
    // whole restore, with no stand-in and no second name that a kill could leave behind, and a
    // safety copy lying there stays as it is.
    ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
    ASSERT_TRUE(WriteBytes(OldFile(), kGarbage));
    FailingOps ops;
    TScopedBackupFileOps useOps(ops);
    QStringList atCopy;
    ops.BeforeCopy = [&] { atCopy = QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden); };
    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kRestored});
    EXPECT_EQ(atCopy, QStringList{QStringLiteral("access.old")});
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
    EXPECT_EQ(ReadBytes(OldFile()), kGarbage);
    ASSERT_TRUE(QFile::remove(OldFile()));

    // An unreadable backup leaves no file behind and memory empty, as the missing file reads.
    ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
    ASSERT_TRUE(WriteBytes(FBackupFile, kGarbage));
    FSeam.Clear();
    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kLoadFailed});
    EXPECT_FALSE(QFileInfo::exists(FHome.LiveFile()));
    EXPECT_TRUE(UserIds(*FRecorder).isEmpty());

    // A copy that fails leaves no file either.
    ASSERT_TRUE(WriteBytes(FBackupFile, FBackupBytes));
    ops.FailCopy = true;
    FSeam.Clear();
    Restore(FBackupFile);
    EXPECT_EQ(FirstLines(FSeam.MessageTexts()), QStringList{kCopyFailed});
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(UserIds(*FRecorder).isEmpty());

    // A copy that does not load when read again is removed: no file, as before.
    ops.FailCopy = false;
    ops.CorruptCopy = true;
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, QStringList{kLoadFailed});
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(UserIds(*FRecorder).isEmpty());
}

// ---- the restore routine when refilling the pages fails ---------------------------------------

TEST_F(BackupPage, PagesThatFailToFillOnceAreFilledFromTheLiveFileAgain)
{
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    EXPECT_TRUE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(messages, QStringList{kRestored});
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")});
    EXPECT_FALSE(QFileInfo::exists(OldFile()));

    // A second failure reaches the caller; the restore is complete all the same.
    hooks.LoadAllTabs = [] { throw std::runtime_error("page failed again"); };
    messages.clear();
    ASSERT_TRUE(WriteBytes(FBackupFile, FLiveBytes));
    EXPECT_THROW(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks), std::runtime_error);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("L1")});
    EXPECT_FALSE(QFileInfo::exists(OldFile()));
}

TEST_F(BackupPage, CopyThatDoesNotLoadIsReplacedByThePreviousFileAgain)
{
    // The pages fail once, and reading the live file again meets a copy that does not load.
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    FailingOps ops;
    ops.CorruptCopy = true;
    TScopedBackupFileOps useOps(ops);
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, QStringList{kLoadFailed});
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
    EXPECT_EQ(UserIds(*FRecorder), kLiveUsers);
    EXPECT_FALSE(QFileInfo::exists(OldFile()));

    // When the previous file cannot be put back, it waits in the safety copy, and the box says
    // the data may be damaged.
    fills = 0;
    messages.clear();
    ops.FailRename = [&](const QString& from, const QString& to) {
        return from == OldFile() && to == FHome.LiveFile();
    };
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(FirstLines(messages), (QStringList{kLoadFailed, kMaybeDamaged}));
    EXPECT_EQ(ReadBytes(OldFile()), FLiveBytes);
    EXPECT_EQ(ReadBytes(FBackupFile), FBackupBytes);
}

// After the copy the previous file goes back into its place; when that file cannot be read
// then, no file holds what memory holds: the restore has the program end without a save, and
// memory never holds half a file.
TEST_F(BackupPage, PreviousFilePutBackThatCannotBeReadEndsTheProgram)
{
    ASSERT_TRUE(WriteBytes(FHome.LiveFile(), kGarbage));
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    QStringList endings;
    hooks.EndProgram = [&endings](const QString& text) { endings << text; };
    FailingOps ops;
    ops.CorruptCopy = true;
    TScopedBackupFileOps useOps(ops);
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, QStringList{kLoadFailed});
    EXPECT_EQ(endings, QStringList{ProgramEndsMessage(kMaybeDamaged)});
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), kGarbage);
    EXPECT_FALSE(QFileInfo::exists(OldFile()));
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")});
}

// ---- a safety copy the start cannot read -----------------------------------------------------

// A safety copy this account may not read is no damage: the start's load raises
// EFileUnreadable and leaves the copy as it is, rather than taking its data for lost.
TEST_F(BackupPage, SafetyCopyThatCannotBeReadIsNoDamage)
{
    ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder at its name" : "root's private file read by another account");
        std::unique_ptr<AccountGuard> account;
        if (folder) {
            ASSERT_TRUE(QDir().mkdir(OldFile()));
        } else {
            if (::geteuid() != 0)
                GTEST_SKIP() << "needs root to read as another account";
            ASSERT_TRUE(QDir().rmdir(OldFile()));
            ASSERT_TRUE(WriteBytes(OldFile(), FLiveBytes));
            ASSERT_EQ(::chmod(QFile::encodeName(OldFile()).constData(), 0600), 0);
            // Every folder on the way may be passed by any account, as in a real home.
            const QString root = QDir::cleanPath(FHome.Root());
            for (QString dir = QDir::cleanPath(FHome.SaveDir()); dir.startsWith(root);
                 dir = QFileInfo(dir).path()) {
                ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0) << dir.toStdString();
            }
            account = std::make_unique<AccountGuard>(kOtherUserID, kOtherUserID);
            ASSERT_TRUE(account->Ok());
        }
        auto started = NewRecorder();
        EXPECT_THROW(LoadLiveDataFile(*started, FHome.LiveFile()), EFileUnreadable);
        account.reset();
        if (folder) {
            EXPECT_TRUE(QFileInfo(OldFile()).isDir());
        } else {
            EXPECT_EQ(ReadBytes(OldFile()), FLiveBytes);
        }
        EXPECT_FALSE(QFileInfo::exists(FHome.LiveFile()));
        EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden),
                  folder ? QStringList() : QStringList{QStringLiteral("access.old")});
    }
}

} // namespace
