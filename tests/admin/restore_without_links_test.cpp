// The restore on a data folder whose file system has no hard links and no rename that refuses
// an existing name (FAT, exFAT): it works there as anywhere, still never replaces a file that
// stands at a name it takes, and its safety copy gives nobody more access than the live file.
// Each case runs on a real FAT file system (an image of the test's own mounted through FUSE)
// and on an ordinary folder whose operations meet the same refusals (NoHardLinksGuard), so
// that it runs where FUSE cannot mount too.

#include "BackupPageFixture.h"
#include "TestGuards.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace BackupPageTest;

namespace {

constexpr long kFuseMagic = 0x65735546;

bool Run(const QString& program, const QStringList& arguments, QString& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(30000);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A FAT file system of the test's own: an image made with mkfs.vfat in root, mounted through
// fusefat at root/fat while the object lives.
class FatMount
{
public:
    explicit FatMount(const QString& root)
        : FImage(root + QStringLiteral("/fat.img")), FDir(root + QStringLiteral("/fat"))
    {
        QString output;
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.vfat"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (mkfs.isEmpty() || fusefat.isEmpty()) {
            FMissing = QStringLiteral(
                "mkfs.vfat (dosfstools) or fusefat is not installed: run scripts/install-deps.sh");
            return;
        }
        if (!QDir().mkpath(FDir) ||
            !Run(mkfs, {QStringLiteral("-C"), FImage, QStringLiteral("16384")}, output)) {
            FMissing = QStringLiteral("mkfs.vfat failed: ") + output;
            return;
        }
        if (!Run(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), FImage, FDir}, output)) {
            FCannotMount = QStringLiteral("fusefat cannot mount here: ") + output;
            return;
        }
        struct statfs fs
        {
        };
        FMounted = ::statfs(QFile::encodeName(FDir).constData(), &fs) == 0 && fs.f_type == kFuseMagic;
        if (!FMounted)
            FCannotMount = QStringLiteral("fusefat gave no FUSE mount at ") + FDir;
    }
    ~FatMount()
    {
        if (FMounted) {
            QString output;
            if (!Run(QStringLiteral("fusermount"), {QStringLiteral("-u"), FDir}, output))
                Run(QStringLiteral("umount"), {FDir}, output);
        }
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    QString Dir() const { return FDir + QLatin1Char('/'); }
    // Why the tools are missing (a failure), or why FUSE cannot mount here (a skip).
    QString Missing() const { return FMissing; }
    QString CannotMount() const { return FCannotMount; }

private:
    QString FImage;
    QString FDir;
    QString FMissing;
    QString FCannotMount;
    bool FMounted = false;
};

enum class Folder
{
    Fat,        // a real FAT file system
    NoLinkSeam, // an ordinary folder whose operations are refused as on FAT
};

class WithoutHardLinks : public BackupPage, public ::testing::WithParamInterface<Folder>
{
protected:
    void SetUp() override
    {
        BackupPage::SetUp();
        if (GetParam() == Folder::Fat) {
            FFat = std::make_unique<FatMount>(FHome.Root());
            ASSERT_TRUE(FFat->Missing().isEmpty()) << FFat->Missing().toStdString();
            if (!FFat->CannotMount().isEmpty())
                GTEST_SKIP() << FFat->CannotMount().toStdString();
            FDir = FFat->Dir();
        } else {
            FDir = FHome.Root() + QStringLiteral("/nolinks/");
            ASSERT_TRUE(QDir().mkpath(FDir));
            ASSERT_EQ(::chmod(QFile::encodeName(FDir).constData(), 0700), 0);
            FNoLinks = std::make_unique<NoHardLinksGuard>();
        }
        ASSERT_TRUE(WriteBytes(Live(), FLiveBytes));
    }
    void TearDown() override
    {
        FNoLinks.reset();
        FFat.reset();
    }

    QString Live() const { return FDir + QStringLiteral("access.dat"); }
    QString Old() const { return FDir + QStringLiteral("access.old"); }
    QStringList Files() const { return QDir(FDir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Restores backup over the live file in the folder; the messages shown go to FMessages.
    bool RestoreHere(const QString& backup)
    {
        FMessages.clear();
        TRestoreHooks hooks;
        hooks.LoadAllTabs = [] {};
        hooks.ShowMessage = [this](const QString& text) { FMessages << text; };
        return RestoreDataFromBackup(*FRecorder, Live(), backup, hooks);
    }

    std::unique_ptr<FatMount> FFat;
    std::unique_ptr<NoHardLinksGuard> FNoLinks;
    QString FDir;
    QStringList FMessages;
};

// A restore with a safety copy from an earlier restore lying there: the leftover is moved aside
// under a dated name, the live file kept as the safety copy (a whole copy here), the backup
// copied over it, and only the live file and the leftover remain.
TEST_P(WithoutHardLinks, RestoreWorksAndLeavesNoSafetyCopy)
{
    ASSERT_TRUE(WriteBytes(Old(), "the last copy of something"));
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30)));
    QStringList atCopy;
    FailingOps ops;
    ops.BeforeCopy = [&] { atCopy = Files(); };
    TScopedBackupFileOps useOps(ops);

    EXPECT_TRUE(RestoreHere(FBackupFile));
    EXPECT_EQ(FMessages, QStringList{kRestored});
    EXPECT_EQ(atCopy, (QStringList{QStringLiteral("access.dat"), QStringLiteral("access.old"),
                                   QStringLiteral("access_2024_06_01_102030.old")}));
    EXPECT_EQ(ReadBytes(Live()), FBackupBytes);
    EXPECT_EQ(ReadBytes(FDir + QStringLiteral("access_2024_06_01_102030.old")),
              QByteArray("the last copy of something"));
    EXPECT_EQ(Files(),
              (QStringList{QStringLiteral("access.dat"), QStringLiteral("access_2024_06_01_102030.old")}));
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")});
}

// A copy that fails removes the whole copy kept as the safety copy and leaves the live file.
TEST_P(WithoutHardLinks, FailedCopyLeavesTheLiveFileAlone)
{
    FailingOps ops;
    ops.FailCopy = true;
    TScopedBackupFileOps useOps(ops);
    EXPECT_FALSE(RestoreHere(FBackupFile));
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages.first().startsWith(kCopyFailed + QStringLiteral("\r\n")));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(ReadBytes(Live()), FLiveBytes);
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("L1")});
}

// The names the restore takes are still refused when a file stands there; the files keep their
// bytes and no placeholder is left.
TEST_P(WithoutHardLinks, ANameThatIsTakenIsNeverReplaced)
{
    const QString other = FDir + QStringLiteral("other.dat");
    ASSERT_TRUE(WriteBytes(other, "someone else's file"));
    TBackupFileOps ops;
    errno = 0;
    EXPECT_FALSE(ops.RenameFile(Live(), other));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(ops.LinkFile(Live(), other));
    EXPECT_EQ(ReadBytes(other), QByteArray("someone else's file"));
    EXPECT_EQ(ReadBytes(Live()), FLiveBytes);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("access.dat"), QStringLiteral("other.dat")}));

    // A move to a free name takes it, and leaves nothing at the old one.
    EXPECT_TRUE(ops.RenameFile(other, FDir + QStringLiteral("moved.dat")));
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("access.dat"), QStringLiteral("moved.dat")}));
}

// The start takes the data back from the safety copy of a restore cut short.
TEST_P(WithoutHardLinks, StartTakesBackTheSafetyCopy)
{
    ASSERT_EQ(::rename(QFile::encodeName(Live()).constData(), QFile::encodeName(Old()).constData()), 0);
    auto started = NewRecorder();
    EXPECT_TRUE(LoadLiveDataFile(*started, Live()));
    EXPECT_EQ(UserIds(*started), QStringList{QStringLiteral("L1")});
    EXPECT_EQ(Files(), QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(ReadBytes(Live()), FLiveBytes);
}

INSTANTIATE_TEST_SUITE_P(Folders, WithoutHardLinks, ::testing::Values(Folder::Fat, Folder::NoLinkSeam),
                         [](const ::testing::TestParamInfo<Folder>& info) {
                             return info.param == Folder::Fat ? std::string("Fat")
                                                              : std::string("NoLinkSeam");
                         });

// The safety copy made by copying has the live file's owner, group and access, never the
// folder's for a new file: in a folder a group shares (02770), a live file of another account
// that its group may only read stays so in the copy (only root can give a file away).
TEST_F(BackupPage, SafetyCopyMadeByCopyingHasTheLiveFilesOwnerGroupAndAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the files another owner and the group users";
    const QByteArray dir = QFile::encodeName(FHome.SaveDir());
    const QByteArray live = QFile::encodeName(FHome.LiveFile());
    ASSERT_EQ(::chown(dir.constData(), 0, kSharedGroupID), 0);
    ASSERT_EQ(::chmod(dir.constData(), 02770), 0);
    ASSERT_EQ(::chown(live.constData(), kOtherUserID, kSharedGroupID), 0);
    ASSERT_EQ(::chmod(live.constData(), 0640), 0);
    NoHardLinksGuard noLinks;
    FailingOps ops;
    TFileStat safety;
    ops.BeforeCopy = [&] { safety = StatOf(OldFile()); };
    TScopedBackupFileOps useOps(ops);

    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kRestored});
    EXPECT_EQ(safety.user, kOtherUserID);
    EXPECT_EQ(safety.group, kSharedGroupID);
    EXPECT_EQ(safety.mode, 0640);
    EXPECT_FALSE(QFileInfo::exists(OldFile()));
}

} // namespace
