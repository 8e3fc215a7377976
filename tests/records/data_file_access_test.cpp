// Who may read the data file and what the program makes beside it, and what a file the system
// will not let us read does to a load. Several accounts of a group can share one data folder:
// a save keeps the owner, group and access of the file it replaces (others never get any:
// the file holds mail passwords), and new files and folders are shared with the group only in a
// folder the group may write. A file that is there but cannot be read is no damage: the load
// raises EFileUnreadable instead of answering false, so nobody is asked to clear it.
#include "RecordsTestSupport.h"
#include "TestFiles.h"
#include "records/FileAccess.h"
#include "records/Stream.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecordsTest;

namespace {

void SetMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A data set with one user and one stamp record.
void Fill(TThTimeRecorder& rec)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(QStringLiteral("U1"));
    user->SetUserName(QStringLiteral("山田太郎"));
    rec.ThUserInfoManager()->Add(std::move(user));
    QString msg;
    rec.ThWorkTimeInfoManager()->RegistWorkTimeStart(QStringLiteral("U1"), 45419.35, msg);
}

class DataFileAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTmp.isValid());
        SetMode(FTmp.path(), 0755);
        FDir = FTmp.path() + QStringLiteral("/data");
        ASSERT_TRUE(QDir().mkdir(FDir));
    }
    QString File(const QString& name) const { return FDir + QLatin1Char('/') + name; }

    InstallSettingsGuard FInstallation;
    LogRulesGuard FQuiet{QStringLiteral("tallyport.debug=false")};
    QTemporaryDir FTmp;
    QString FDir;
    TThTimeRecorder FRec{QStringLiteral("s"), QStringLiteral("b")};
};

} // namespace

TEST_F(DataFileAccess, SaveKeepsTheOwnerGroupAndAccessOfTheFileItReplacesButNeverOthers)
{
    Fill(FRec);
    const QString target = File(QStringLiteral("access.dat"));
    const bool root = ::geteuid() == 0;
    const struct
    {
        mode_t before;
        int after;
    } cases[] = {{0600, 0600}, {0660, 0660}, {0640, 0640}, {0644, 0640}, {0666, 0660}, {0400, 0400}};
    for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
        UmaskGuard umask(mask);
        for (const auto& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("umask %1, mode %2").arg(mask, 3, 8).arg(c.before, 4, 8).toStdString());
            QFile::remove(target);
            ASSERT_TRUE(WriteBytes(target, "old"));
            // As root the file belongs to another account and the shared group, as after that
            // account's save in a data folder a group shares.
            const TFileStat before = root ? TFileStat{kOtherUserID, kSharedGroupID, -1} : StatOf(target);
            if (root) {
                ASSERT_EQ(::chown(QFile::encodeName(target).constData(), before.user, before.group), 0);
            }
            SetMode(target, c.before);

            ASSERT_TRUE(FRec.SaveToFile(target));
            EXPECT_EQ(FileMode(target), c.after);
            EXPECT_EQ(StatOf(target).user, before.user);
            EXPECT_EQ(StatOf(target).group, before.group);
            TThTimeRecorder back(QStringLiteral("s"), QStringLiteral("b"));
            ASSERT_TRUE(back.LoadFromFile(target));
            EXPECT_EQ(back.ThWorkTimeInfoManager()->Count(), 1);
        }
    }
}

// A data folder of one account stays its own; one its group may write is shared with the group
// (the setgid bit gives new files and folders the folder's group), whatever the umask.
TEST_F(DataFileAccess, NewFilesAndFoldersArePrivateUnlessTheFolderLetsItsGroupWrite)
{
    Fill(FRec);
    const struct
    {
        mode_t folder;
        int file;
        int subfolder;
    } cases[] = {{0700, 0600, 0700}, {0750, 0600, 0700},   {0755, 0600, 0700},
                 {0770, 0660, 0770}, {02770, 0660, 02770}, {0775, 0660, 0770}};
    for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
        UmaskGuard umask(mask);
        for (const auto& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("umask %1, folder %2").arg(mask, 3, 8).arg(c.folder, 4, 8).toStdString());
            const QString folder = FDir + QStringLiteral("/f%1-%2").arg(mask, 0, 8).arg(c.folder, 0, 8);
            ASSERT_TRUE(QDir().mkdir(folder));
            SetMode(folder, c.folder);

            const QString data = folder + QStringLiteral("/access.dat");
            ASSERT_TRUE(FRec.SaveToFile(data));
            EXPECT_EQ(FileMode(data), c.file);

            const QString backup = folder + QStringLiteral("/backup");
            ASSERT_TRUE(MakeFolderForData(backup));
            EXPECT_EQ(StatOf(backup).mode, c.subfolder);
            EXPECT_EQ(StatOf(backup).group, StatOf(folder).group);
            // An existing folder is left as it is.
            SetMode(backup, 0750);
            EXPECT_TRUE(MakeFolderForData(backup));
            EXPECT_EQ(StatOf(backup).mode, 0750);
            SetMode(backup, c.subfolder);

            FRec.AutoBackup(backup);
            const QStringList made = QDir(backup).entryList({QStringLiteral("*.dat")}, QDir::Files);
            ASSERT_EQ(made.size(), 1);
            EXPECT_EQ(FileMode(backup + QLatin1Char('/') + made.first()), c.file);
        }
    }
    EXPECT_FALSE(MakeFolderForData(FDir + QStringLiteral("/missing/backup")));
}

// Whatever the system refuses while the file is read, the load raises with the file's name and
// the reason, and never answers false (which the start takes for damage and offers to clear).
TEST_F(DataFileAccess, FileTheSystemWillNotReadRaisesInsteadOfLookingDamaged)
{
    Fill(FRec);
    const QString good = File(QStringLiteral("good.dat"));
    ASSERT_TRUE(FRec.SaveToFile(good));

    const QString folderAtName = File(QStringLiteral("folder.dat"));
    ASSERT_TRUE(QDir().mkdir(folderAtName));
    const QString loop = File(QStringLiteral("loop.dat"));
    ASSERT_EQ(::symlink("loop.dat", QFile::encodeName(loop).constData()), 0);
    const QString throughFile = good + QStringLiteral("/access.dat");

    const struct
    {
        QString path;
        QString text;
    } cases[] = {
        {folderAtName, QStringLiteral("%1 を読み込めません: ").arg(folderAtName)},
        {loop, QStringLiteral("%1 を開けません: ").arg(loop)},
        {throughFile, QStringLiteral("%1 を開けません: ").arg(throughFile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        try {
            rec.LoadFromFile(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const EFileUnreadable& e) {
            EXPECT_TRUE(e.Message().startsWith(c.text)) << e.Message().toStdString();
            EXPECT_GT(e.Message().size(), c.text.size()) << "no reason given";
        }
    }
}

// Another account's data file, readable by its owner alone: the case of a data folder in which
// the program once ran as root.
TEST_F(DataFileAccess, AnotherAccountsPrivateFileIsRefusedAccessNotDamaged)
{
    Fill(FRec);
    const QString target = File(QStringLiteral("access.dat"));
    ASSERT_TRUE(FRec.SaveToFile(target));
    SetMode(FDir, 0777);
    SetMode(target, 0600);
    const QByteArray before = ReadBytes(target);

    {
        AccountGuard other(kOtherUserID, kOtherUserID);
        if (!other.Ok())
            GTEST_SKIP() << "needs root to reach files as another account";
        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        try {
            rec.LoadFromFile(target);
            ADD_FAILURE() << "loaded";
        } catch (const EFileUnreadable& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("%1 を開けません: アクセスが拒否されました").arg(target));
        }
    }
    EXPECT_EQ(ReadBytes(target), before);
}
