// Who may read the data file and what the program makes beside it, and what a file the system
// will not let us read does to a load. Several accounts of a group can share one data folder:
// a save keeps the owner, group and access of the file it replaces (others never get any:
// the file holds mail passwords), and new files and folders are shared with the group only in a
// folder the group may write. A file that is there but cannot be read is no damage: the load
// raises EFileUnreadable instead of answering false, so nobody is asked to clear it. A link at
// the data file's name stays: saves go where it leads, and one that leads nowhere is refused.
#include "RecordsTestSupport.h"
#include "TestFiles.h"
#include "records/FileAccess.h"
#include "records/Stream.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RecordsTest;

namespace {

void SetMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// What the symbolic link at path holds, as it was written; empty when path is no link.
QString LinkText(const QString& path)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n > 0 ? QFile::decodeName(QByteArray(text, n)) : QString();
}

void AddUser(TThTimeRecorder& rec, const QString& id)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(QStringLiteral("山田太郎"));
    rec.ThUserInfoManager()->Add(std::move(user));
}

// A data set with one user and one stamp record.
void Fill(TThTimeRecorder& rec)
{
    AddUser(rec, QStringLiteral("U1"));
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

// A data folder of one account stays its own; one its group may write is shared with the group:
// new files and folders take the folder's group, with the setgid bit or without, whatever the
// umask. As root the folders belong to the shared group, so a group lost on the way shows.
TEST_F(DataFileAccess, NewFilesAndFoldersArePrivateUnlessTheFolderLetsItsGroupWrite)
{
    Fill(FRec);
    const unsigned folderGroup = ::geteuid() == 0 ? kSharedGroupID : ::getegid();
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
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), folderGroup), 0);
            SetMode(folder, c.folder);
            const bool shared = (c.folder & S_IWGRP) != 0;

            const QString data = folder + QStringLiteral("/access.dat");
            ASSERT_TRUE(FRec.SaveToFile(data));
            EXPECT_EQ(FileMode(data), c.file);
            if (shared) {
                EXPECT_EQ(StatOf(data).group, folderGroup);
            }

            const QString backup = folder + QStringLiteral("/backup");
            ASSERT_TRUE(MakeFolderForData(backup));
            EXPECT_EQ(StatOf(backup).mode, c.subfolder);
            if (shared) {
                EXPECT_EQ(StatOf(backup).group, folderGroup);
            }
            // An existing folder is left as it is.
            SetMode(backup, 0750);
            EXPECT_TRUE(MakeFolderForData(backup));
            EXPECT_EQ(StatOf(backup).mode, 0750);
            SetMode(backup, c.subfolder);

            FRec.AutoBackup(backup);
            const QStringList made = QDir(backup).entryList({QStringLiteral("*.dat")}, QDir::Files);
            ASSERT_EQ(made.size(), 1);
            EXPECT_EQ(FileMode(backup + QLatin1Char('/') + made.first()), c.file);
            if (shared) {
                EXPECT_EQ(StatOf(backup + QLatin1Char('/') + made.first()).group, folderGroup);
            }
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

// A data folder that a group shares without the setgid bit (0770, the group "users"): the data
// file root makes there first takes the folder's group, so another account of the group can
// read and save it. That account cannot give the file away, but keeps the group, which is one of
// its own though not its main one, so the register stays readable for root and the group.
TEST_F(DataFileAccess, AGroupSharedFolderWithoutTheSetgidBitStaysUsableByEachOfItsAccounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another account of the group";
    Fill(FRec);
    ASSERT_EQ(::chown(QFile::encodeName(FDir).constData(), 0, kSharedGroupID), 0);
    SetMode(FDir, 0770);
    const QString target = File(QStringLiteral("access.dat"));
    ASSERT_TRUE(FRec.SaveToFile(target));
    EXPECT_EQ(StatOf(target).group, kSharedGroupID);
    EXPECT_EQ(StatOf(target).mode, 0660);

    {
        AccountGuard member(kOtherUserID, kOtherUserID, {kSharedGroupID});
        ASSERT_TRUE(member.Ok());
        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        ASSERT_TRUE(rec.LoadFromFile(target));
        AddUser(rec, QStringLiteral("U2"));
        ASSERT_TRUE(rec.SaveToFile(target));
    }
    EXPECT_EQ(StatOf(target).user, kOtherUserID);
    EXPECT_EQ(StatOf(target).group, kSharedGroupID);
    EXPECT_EQ(StatOf(target).mode, 0660);
    TThTimeRecorder back(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(back.LoadFromFile(target));
    EXPECT_EQ(back.ThUserInfoManager()->Count(), 2);
}

// A read the system refuses half-way (here a seek in a named pipe, which cannot seek) is no
// damage either: the load raises instead of answering false.
TEST_F(DataFileAccess, SeekTheSystemRefusesDuringALoadRaisesInsteadOfLookingDamaged)
{
    Fill(FRec);
    const QString good = File(QStringLiteral("good.dat"));
    ASSERT_TRUE(FRec.SaveToFile(good));
    const QByteArray bytes = ReadBytes(good);
    const QString pipe = File(QStringLiteral("pipe.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::thread writer([&] { static_cast<void>(WriteBytes(pipe, bytes)); });

    TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
    const QString expected = QStringLiteral("%1 を読み込めません: ").arg(pipe);
    try {
        rec.LoadFromFile(pipe);
        ADD_FAILURE() << "loaded";
    } catch (const EFileUnreadable& e) {
        EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
        EXPECT_GT(e.Message().size(), expected.size()) << "no reason given";
    }
    // A writer still waiting for a reader is let go.
    const int release = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(release);
}

// A data file reached through a link (the register on another drive or share) is read and
// saved where the link leads, through any further link, and the link stays; the daily backup
// is still a file of its own in the backup folder.
TEST_F(DataFileAccess, LinkAtTheDataFileIsSavedThroughAndStays)
{
    Fill(FRec);
    const QString share = FTmp.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkdir(share));
    SetMode(share, 0755);
    const QString real = share + QStringLiteral("/register.dat");
    const QString second = File(QStringLiteral("second.dat"));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(second).constData()), 0);
    const QString link = File(QStringLiteral("access.dat"));
    const QString backup = File(QStringLiteral("backup"));

    for (const QString& to : {real, QStringLiteral("../share/register.dat"), second}) {
        SCOPED_TRACE(to.toStdString());
        ASSERT_TRUE(FRec.SaveToFile(real));
        SetMode(real, 0640);
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()), 0);
        QDir(backup).removeRecursively();
        ASSERT_TRUE(MakeFolderForData(backup));

        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        ASSERT_TRUE(rec.LoadFromFile(link));
        AddUser(rec, QStringLiteral("U2"));
        ASSERT_TRUE(rec.SaveToFile(link));
        rec.AutoBackup(backup);

        EXPECT_EQ(LinkText(link), to);
        EXPECT_EQ(LinkText(second), real);
        TThTimeRecorder back(QStringLiteral("s"), QStringLiteral("b"));
        ASSERT_TRUE(back.LoadFromFile(real));
        EXPECT_EQ(back.ThUserInfoManager()->Count(), 2);
        EXPECT_EQ(FileMode(real), 0640);
        const QFileInfoList made = QDir(backup).entryInfoList(QDir::Files | QDir::System);
        ASSERT_EQ(made.size(), 1);
        EXPECT_FALSE(made.first().isSymLink());
        EXPECT_TRUE(made.first().fileName().endsWith(QStringLiteral(".dat")));
        // No temporary file left behind anywhere.
        EXPECT_EQ(QDir(share).entryList(QDir::Files | QDir::System),
                  QStringList{QStringLiteral("register.dat")});
        EXPECT_EQ(QDir(FDir).entryList(QDir::Files | QDir::System),
                  (QStringList{QStringLiteral("access.dat"), QStringLiteral("second.dat")}));
    }
}

// A link that leads nowhere (a drive or share that is not there) is no missing register: the
// load refuses it naming where it leads, a save refuses it too, and nothing is written.
TEST_F(DataFileAccess, LinkThatLeadsNowhereIsRefusedAndNothingIsWritten)
{
    Fill(FRec);
    const QString missing = FTmp.path() + QStringLiteral("/share/access.dat");
    const QString second = File(QStringLiteral("second.dat"));
    ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(second).constData()), 0);
    const QString link = File(QStringLiteral("access.dat"));

    for (const QString& to : {missing, second}) {
        SCOPED_TRACE(to.toStdString());
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()), 0);
        TThTimeRecorder rec(QStringLiteral("s"), QStringLiteral("b"));
        try {
            rec.LoadFromFile(link);
            ADD_FAILURE() << "loaded";
        } catch (const EFileUnreadable& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("%1 を開けません: リンク先の %2 が見つかりません").arg(link, missing));
        }
        try {
            FRec.SaveToFile(link);
            ADD_FAILURE() << "saved";
        } catch (const EFileError& e) {
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("%1 を作成できません: リンク先の %2 が見つかりません").arg(link, missing));
        }
        EXPECT_EQ(LinkText(link), to);
        EXPECT_EQ(QDir(FDir).entryList(QDir::Files | QDir::System),
                  (QStringList{QStringLiteral("access.dat"), QStringLiteral("second.dat")}));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).absolutePath()));
    }
}

// A link another account planted at the data file's name, in a folder that is not theirs, is
// replaced by the save and never written through: the file it leads to stays as it was.
TEST_F(DataFileAccess, LinkAnotherAccountPlantedIsReplacedNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another account's link";
    Fill(FRec);
    const QString theirs = FTmp.path() + QStringLiteral("/theirs.dat");
    ASSERT_TRUE(WriteBytes(theirs, "theirs"));
    SetMode(theirs, 0600);
    const QString link = File(QStringLiteral("access.dat"));
    ASSERT_TRUE(MakeLinkOwnedBy(theirs, link, kOtherUserID));

    ASSERT_TRUE(FRec.SaveToFile(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(theirs), QByteArray("theirs"));
    TThTimeRecorder back(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(back.LoadFromFile(link));
    EXPECT_EQ(back.ThWorkTimeInfoManager()->Count(), 1);
}
