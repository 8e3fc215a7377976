// Program and data folders, with HOME and the XDG folders pointed at temporary folders.
#include "TestGuards.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr QFileDevice::Permissions kUserOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QFileDevice::Permissions ownerGroupOther(const QString& path)
{
    // ReadUser etc. repeat the owner bits for the current user; compare the mode bits alone.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Every entry below `root` with its modification time, to tell whether anything was created
// or touched.
QStringList snapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << path + QLatin1Char(' ') +
                       QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

class AppPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_home = m_folders.Home();
        ASSERT_TRUE(QFileInfo(m_home).isDir());
        // No user-dirs.dirs below XDG_CONFIG_HOME: the documents folder is the XDG default
        // below HOME. XDG_DATA_HOME is unset until a test sets it.
        m_folders.UnsetDataHome();
    }

    QTemporaryDir m_root;
    DataFoldersGuard m_folders{m_root.path()};
    QString m_home;
};

TEST_F(AppPathsTest, FoldersEndWithASlash)
{
    const QString data = m_root.filePath(QStringLiteral("data"));
    m_folders.SetDataHome(data);

    EXPECT_EQ(ProgramDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_EQ(CommonAppDataDir(), data + QLatin1Char('/'));
    EXPECT_EQ(MyDocumentsDir(), m_home + QStringLiteral("/Documents/"));
}

TEST_F(AppPathsTest, InitSaveDirsCreatesDataAndBackupFoldersOnce)
{
    const QString data = m_root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    m_folders.SetDataHome(data);

    const QString saveDir = InitSaveDirs();
    EXPECT_EQ(saveDir, data + QStringLiteral("/MIRELO/Tallyport/"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/MIRELO")).isDir());
    EXPECT_TRUE(QFileInfo(saveDir).isDir());
    EXPECT_TRUE(QFileInfo(saveDir + QStringLiteral("backup")).isDir())
        << "a stamp's backup before its save needs the folder";
    // The data file holds mail passwords: its folder is the user's alone.
    EXPECT_EQ(ownerGroupOther(saveDir), kUserOnly);
    EXPECT_EQ(ownerGroupOther(saveDir + QStringLiteral("backup")), kUserOnly);

    // A second start finds everything in place and creates or touches nothing.
    QFile kept(saveDir + QStringLiteral("access.dat"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("data");
    kept.close();
    const QStringList before = snapshot(data);
    EXPECT_EQ(InitSaveDirs(), saveDir);
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(AppPathsTest, FreshAccountWithoutDataFolderGetsOneBelowHome)
{
    // XDG_DATA_HOME unset and ~/.local/share missing, as on a new account.
    const QString saveDir = InitSaveDirs();
    EXPECT_EQ(saveDir, m_home + QStringLiteral("/.local/share/MIRELO/Tallyport/"));
    EXPECT_TRUE(QFileInfo(saveDir + QStringLiteral("backup")).isDir());
}

TEST_F(AppPathsTest, FailuresAreNotReported)
{
    // The data folder is a file: nothing can be created, the path still comes back.
    const QString blocked = m_root.filePath(QStringLiteral("blocked"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    m_folders.SetDataHome(blocked);
    EXPECT_EQ(InitSaveDirs(), blocked + QStringLiteral("/MIRELO/Tallyport/"));
    EXPECT_FALSE(QFileInfo::exists(blocked + QStringLiteral("/MIRELO")));
}

} // namespace
