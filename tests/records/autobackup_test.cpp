// The daily backup: named after the day before, made once a day, the newest ten kept.
#include "RecordsTestSupport.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace RecordsTest;

namespace {

class AutoBackupTest : public ::testing::Test
{
protected:
    // Each test gets a new temporary folder with an empty "backup" folder inside it, so no backups
    // from another test are counted.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_backup = m_dir.filePath(QStringLiteral("backup"));
        ASSERT_TRUE(QDir().mkpath(m_backup));
        // The account's own folder, whatever the umask: its group may not write it.
        ASSERT_TRUE(QFile::setPermissions(m_backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
    }

    // Lists only regular files, sorted by name, so the "folder.dat" folder never shows up and the
    // expected lists must be written in name order.
    QStringList Files() const
    {
        QStringList names = QDir(m_backup).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // The file holds a single "x", because only its name and its presence count toward the ten
    // kept; a failed ASSERT here returns from this helper, not from the test.
    void Touch(const QString& name) const
    {
        ASSERT_TRUE(WriteBytes(m_backup + QLatin1Char('/') + name, "x"));
    }

    InstallSettingsGuard m_settings;
    QTemporaryDir m_dir;
    QString m_backup;
    TThTimeRecorder m_rec{QStringLiteral("s"), QStringLiteral("b")};
};

// The hour defaults to 10:00, so the cases that leave it out are all mid-morning of the given day.
QDateTime At(int y, int m, int d, int h = 10, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST_F(AutoBackupTest, NamedAfterTheDayBefore)
{
    struct Case
    {
        QDateTime now;
        const char* name;
    };
    // Each case is the day before with a boundary in it: 1 March 2024 at 00:00 gives 29 February
    // (a leap year), 1 January at 23:59 gives the last day of the year before, and 1 March 2023
    // gives 28 February.
    const Case cases[] = {
        {At(2024, 5, 7), "2024_05_06.dat"},
        {At(2024, 3, 1, 0, 0), "2024_02_29.dat"},
        {At(2024, 1, 1, 23, 59), "2023_12_31.dat"},
        {At(2023, 3, 1, 8), "2023_02_28.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, so Files() holds only the file this case makes.
        QDir(m_backup).removeRecursively();
        QDir().mkpath(m_backup);
        ClockGuard clock(c.now);
        m_rec.AutoBackup(m_backup); // without the trailing separator
        EXPECT_EQ(Files(), QStringList{QString::fromLatin1(c.name)});
    }
}

TEST_F(AutoBackupTest, HoldsTheDataSetAndIsPrivate)
{
    ClockGuard clock(At(2024, 5, 7));
    // One user and one started work time go into the data set, so reloading the backup shows its
    // real contents and not an empty file.
    m_rec.ThUserInfoManager()->Add(std::make_unique<TThUserInfo>());
    m_rec.ThUserInfoManager()->GetItem(0)->SetUserID(QStringLiteral("S1"));
    QString msg;
    ASSERT_TRUE(
        m_rec.ThWorkTimeInfoManager()->RegistWorkTimeStart(QStringLiteral("S1"), DateTime::Now(), msg));
    m_rec.AutoBackup(m_backup + QLatin1Char('/'));

    const QString file = m_backup + QStringLiteral("/2024_05_06.dat");
    // Only the owner may read or write the file.
    EXPECT_EQ(FileMode(file), 0600);
    TThTimeRecorder loaded(QStringLiteral("s"), QStringLiteral("b"));
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.ThUserInfoManager()->Count(), 1);
    ASSERT_EQ(loaded.ThWorkTimeInfoManager()->Count(), 1);
    // The test relies on Now() giving the same value at both calls while the clock guard is in
    // place.
    EXPECT_EQ(loaded.ThWorkTimeInfoManager()->GetItem(0)->WorkStartDateTime(), DateTime::Now());
}

TEST_F(AutoBackupTest, SecondCallOfTheDayDoesNothing)
{
    ClockGuard clock(At(2024, 5, 7, 8));
    m_rec.AutoBackup(m_backup);
    const QString file = m_backup + QStringLiteral("/2024_05_06.dat");
    // The first backup's bytes are kept to show that the second call does not write the file
    // again.
    const QByteArray first = ReadBytes(file);

    // Ten files already there, so a backup would also delete one.
    for (int i = 1; i <= 9; ++i)
        Touch(QStringLiteral("2024_04_%1.dat").arg(i, 2, 10, QLatin1Char('0')));
    // The data set changes, so rewriting the file would change its bytes.
    m_rec.ThUserInfoManager()->Add(std::make_unique<TThUserInfo>());
    // The time moves on ten hours within the same day, so the once-a-day rule goes by the day and
    // not by the time passed.
    clock.Set(At(2024, 5, 7, 18));
    m_rec.AutoBackup(m_backup);
    EXPECT_EQ(ReadBytes(file), first);
    // One backup and nine touched files make ten, so nothing was added and nothing was deleted.
    EXPECT_EQ(Files().size(), 10);
}

TEST_F(AutoBackupTest, KeepsTheNewestTen)
{
    ClockGuard clock(At(2024, 5, 1));
    // The clock is set to 2 to 13 May, so the backups are named 1 to 12 May; after twelve calls
    // the 1 and 2 May files are gone and 3 to 12 May are left.
    for (int day = 1; day <= 12; ++day) {
        clock.Set(At(2024, 5, day + 1));
        m_rec.AutoBackup(m_backup);
        EXPECT_EQ(Files().size(), std::min(day, 10));
    }
    QStringList expected;
    for (int day = 3; day <= 12; ++day)
        expected << QStringLiteral("2024_05_%1.dat").arg(day, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(Files(), expected);
}

TEST_F(AutoBackupTest, OtherDatFilesCountAndSortByNameIgnoringCase)
{
    // With nine before the backup nothing is deleted.
    for (int i = 1; i <= 8; ++i)
        Touch(QStringLiteral("2024_04_%1.dat").arg(i, 2, 10, QLatin1Char('0')));
    Touch(QStringLiteral("notes.txt")); // not a ".dat" file
    // A folder ending in ".dat" is neither counted nor deleted.
    QDir(m_backup).mkdir(QStringLiteral("folder.dat"));
    Touch(QStringLiteral("1B.dat"));
    ClockGuard clock(At(2024, 5, 7));
    m_rec.AutoBackup(m_backup);
    // Eight dated files and "1B.dat" make nine; the backup makes ten, and "notes.txt" makes
    // eleven.
    EXPECT_EQ(Files().size(), 11); // 9 + the backup + notes.txt

    // Eleven with the next backup: the first by name ignoring case goes ("1a" before "1B").
    ASSERT_TRUE(QFile::remove(m_backup + QStringLiteral("/2024_04_08.dat")));
    Touch(QStringLiteral("1a.dat"));
    clock.Set(At(2024, 5, 8));
    // Before this backup there are ten ".dat" files: 1a, 1B, seven dated April files and the 6 May
    // file; the backup makes eleven. Ignoring case, "1a" sorts first, whereas by byte value "1B"
    // would, because 'B' is 0x42 and 'a' is 0x61.
    m_rec.AutoBackup(m_backup);
    const QStringList files = Files();
    EXPECT_FALSE(files.contains(QStringLiteral("1a.dat")));
    EXPECT_TRUE(files.contains(QStringLiteral("1B.dat")));
    EXPECT_TRUE(files.contains(QStringLiteral("2024_05_07.dat")));
    EXPECT_TRUE(files.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(QFileInfo(m_backup + QStringLiteral("/folder.dat")).isDir());
}

TEST_F(AutoBackupTest, MissingFolderIsReportedToTheCaller)
{
    ClockGuard clock(At(2024, 5, 7));
    const QString folder = m_dir.filePath(QStringLiteral("no-such-folder"));
    // The expected message is the folder, a "/", the day's file name and the reason the file could
    // not be made.
    try {
        m_rec.AutoBackup(folder);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), folder + QStringLiteral("/2024_05_06.dat を作成できません: "
                                                       "ファイルまたはフォルダーが見つかりません"));
    }
}
