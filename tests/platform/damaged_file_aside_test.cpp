// The copy of a damaged data file kept aside before fresh data are saved over it. It holds the
// same mail passwords as the file, so it gives nobody more access than that file (whatever the
// umask or the folder), and it bears its name only once it is whole: a copy cut short, by a full
// disk or by the program being killed, never passes for a good one.
#include "TestFiles.h"
#include "TestGuards.h"
#include "platform/DamagedFileAside.h"
#include "records/TallyportError.h"
#include "records/ThTimeRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void SetMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void SetOwner(const QString& path, unsigned user, unsigned group)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
}

// Bytes a data file might hold, larger than one block of the copy.
QByteArray Damaged(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return bytes;
}

class DamagedFileAside : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTmp.isValid());
        SetMode(FTmp.path(), 0755);
        FDir = FTmp.path() + QStringLiteral("/data");
        ASSERT_TRUE(QDir().mkdir(FDir));
        // A data folder a group shares, where a new file would be the group's to read.
        if (FRoot) {
            SetOwner(FDir, 0, kSharedGroupID);
        }
        SetMode(FDir, 0770);
        FData = FDir + QStringLiteral("/access.dat");
    }
    QStringList Entries() const { return QDir(FDir).entryList(QDir::Files | QDir::System, QDir::Name); }

    const bool FRoot = ::geteuid() == 0;
    ClockGuard FClock{QDateTime(QDate(2024, 5, 7), QTime(8, 45))};
    QTemporaryDir FTmp;
    QString FDir;
    QString FData;
    const QString FAside = FTmp.path() + QStringLiteral("/data/access.dat.broken-20240507-084500");
};

} // namespace

// The copy has the owner, group and owner's and group's access of the file it copies (also of
// one a link leads to, such as a file only root may read), never more, and others never any.
TEST_F(DamagedFileAside, CopyGivesNobodyMoreAccessThanTheFileItCopies)
{
    const QByteArray content = Damaged(3 << 19);
    const QString elsewhere = FTmp.path() + QStringLiteral("/private.dat");
    const struct
    {
        mode_t before;
        int after;
        bool throughLink;
    } cases[] = {{0600, 0600, false}, {0640, 0640, false}, {0660, 0660, false}, {0644, 0640, false},
                 {0666, 0660, false}, {0400, 0400, false}, {0600, 0600, true},  {0604, 0600, true}};
    for (const mode_t mask : {mode_t{000}, mode_t{002}, mode_t{077}}) {
        UmaskGuard umask(mask);
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("umask %1, mode %2%3")
                             .arg(mask, 3, 8)
                             .arg(c.before, 4, 8)
                             .arg(c.throughLink ? QStringLiteral(", through a link") : QString())
                             .toStdString());
            for (const QString& name : Entries())
                QFile::remove(FDir + QLatin1Char('/') + name);
            QFile::remove(elsewhere);
            const QString copied = c.throughLink ? elsewhere : FData;
            ASSERT_TRUE(WriteBytes(copied, content));
            if (c.throughLink) {
                ASSERT_EQ(
                    ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(FData).constData()),
                    0);
            }
            // As root the file is another account's, of the shared group (or root's own, when a
            // link leads to it).
            const TFileStat owner = !FRoot          ? StatOf(copied)
                                    : c.throughLink ? TFileStat{0, 0, -1}
                                                    : TFileStat{kOtherUserID, kSharedGroupID, -1};
            if (FRoot) {
                SetOwner(copied, owner.user, owner.group);
            }
            SetMode(copied, c.before);

            EXPECT_EQ(KeepDamagedFileAside(FData), FAside);
            EXPECT_EQ(ReadBytes(FAside), content);
            EXPECT_EQ(StatOf(FAside).mode, c.after);
            EXPECT_EQ(StatOf(FAside).user, owner.user);
            EXPECT_EQ(StatOf(FAside).group, owner.group);
        }
    }
}

// A copy made earlier in the same second keeps its name and its bytes: the new one takes the
// next number.
TEST_F(DamagedFileAside, NameTakenGetsTheNextNumberAndNothingIsReplaced)
{
    ASSERT_TRUE(WriteBytes(FData, "damaged"));
    ASSERT_TRUE(WriteBytes(FAside, "earlier"));
    EXPECT_EQ(KeepDamagedFileAside(FData), FAside + QStringLiteral("-2"));
    EXPECT_EQ(KeepDamagedFileAside(FData), FAside + QStringLiteral("-3"));
    EXPECT_EQ(ReadBytes(FAside), QByteArray("earlier"));
    EXPECT_EQ(ReadBytes(FAside + QStringLiteral("-2")), QByteArray("damaged"));
    EXPECT_EQ(ReadBytes(FAside + QStringLiteral("-3")), QByteArray("damaged"));
}

// On a file system that can neither rename without replacing nor make hard links (FAT, exFAT)
// the copy still takes its name without replacing one that is taken, and nothing else is left.
TEST_F(DamagedFileAside, WithoutHardLinksTheCopyIsNamedAllTheSame)
{
    const NoHardLinksGuard noLinks;
    ASSERT_TRUE(WriteBytes(FData, "damaged"));
    ASSERT_TRUE(WriteBytes(FAside, "earlier"));
    EXPECT_EQ(KeepDamagedFileAside(FData), FAside + QStringLiteral("-2"));
    EXPECT_EQ(ReadBytes(FAside), QByteArray("earlier"));
    EXPECT_EQ(ReadBytes(FAside + QStringLiteral("-2")), QByteArray("damaged"));
    EXPECT_EQ(Entries(),
              (QStringList{QStringLiteral("access.dat"), QStringLiteral("access.dat.broken-20240507-084500"),
                           QStringLiteral("access.dat.broken-20240507-084500-2")}));
}

// The disk takes no file that large: the copy fails naming itself and the reason, and nothing
// of it is left beside the data file.
TEST_F(DamagedFileAside, CopyTheDiskCannotHoldLeavesNothing)
{
    const QByteArray content = Damaged(3 << 19);
    ASSERT_TRUE(WriteBytes(FData, content));
    {
        FileSizeLimitGuard full(64 * 1024);
        ASSERT_TRUE(full.Ok());
        try {
            KeepDamagedFileAside(FData);
            ADD_FAILURE() << "kept";
        } catch (const ETallyportError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("読み込めなかったデータファイルを退避できませんでした: "
                                                  "%1 に書き込めません: ファイルが大きすぎます")
                                       .arg(FAside));
        }
    }
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(ReadBytes(FData), content);
}

// The program killed in the middle of the copy (here by the signal a file-size limit sends,
// which the program itself ignores) leaves no file under the copy's name, only a save's
// leftover that the next start removes.
TEST_F(DamagedFileAside, CopyCutShortByAKillLeavesNoCopyThatLooksWhole)
{
    const QByteArray content = Damaged(3 << 19);
    ASSERT_TRUE(WriteBytes(FData, content));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            KeepDamagedFileAside(FData);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    EXPECT_TRUE(QDir(FDir).entryList({QStringLiteral("*.broken-*")}, QDir::Files | QDir::System).isEmpty())
        << Entries().join(u' ').toStdString();
    EXPECT_EQ(TThTimeRecorder::RemoveStaleSaveFiles(FDir), 1);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("access.dat")});
    EXPECT_EQ(ReadBytes(FData), content);
}
