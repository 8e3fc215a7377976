// The register is never lost to what the system will not let the program do with its data
// file. A file this account cannot read (another account's private file, a folder at its name,
// a link to a share that is not mounted) is no damage: the start and the administrator window's reload say
// why and end with nothing asked, cleared or written. A damaged file that cannot be kept aside is not cleared
// either. And a data folder that a group shares stays usable by each account of the group after any of them
// saved.
#include "TestFiles.h"
#include "records/SystemReason.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"
#include "station/StationForms.h"
#include "station_admin_fixture.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace StationAdminTest;

namespace {

const QString kCard = QStringLiteral("012E3F00A00B0CFF");
const QString kEnds = QStringLiteral("\r\n\r\nプログラムを終了します。");

bool Give(const QString& path, unsigned user, unsigned group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

// How the data file is made unreadable for the account the station runs as.
enum class Unreadable
{
    FolderAtItsName,      // any account: the system refuses to read a folder as a file
    OtherAccountsPrivate, // root's file with mode 0600, the station run as another account
    LinkLeadingNowhere    // a link to a share that is not mounted
};

class DataFolderAccess : public StationAdminFixture, public ::testing::WithParamInterface<Unreadable>
{
protected:
    void SetUp() override
    {
        StationAdminFixture::SetUp();
        // Every folder on the way may be passed by any account, as in a real home.
        for (const QString& dir : QStringList{FFolders.Root(), FFolders.DataHome(),
                                              FFolders.DataHome() + QStringLiteral("/MIRELO"), SaveDir()}) {
            QDir().mkpath(dir);
            ASSERT_TRUE(Give(dir, ::geteuid(), ::getegid(), 0755)) << dir.toStdString();
        }
    }

    void WriteRegister()
    {
        WriteDataFile([](TThTimeRecorder& r) {
            r.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U1"), QStringLiteral("山田太郎"), kCard));
            QString msg;
            r.ThWorkTimeInfoManager()->RegistWorkTimeStart(QStringLiteral("U1"), 45419.35, msg);
        });
    }

    // Makes the data file (or file) unreadable as the parameter says; false (and the test
    // skips) when this run cannot. The account to run as is set in FAccount.
    bool MakeUnreadable(const QString& file)
    {
        FFile = file;
        if (GetParam() == Unreadable::FolderAtItsName) {
            FBefore = QByteArray();
            return QFile::remove(file) && QDir().mkdir(file);
        }
        if (GetParam() == Unreadable::LinkLeadingNowhere) {
            FBefore = QByteArray();
            return QFile::remove(file) && ::symlink(QFile::encodeName(MissingTarget()).constData(),
                                                    QFile::encodeName(file).constData()) == 0;
        }
        if (::geteuid() != 0)
            return false;
        FBefore = ReadBytes(file);
        const bool given = Give(SaveDir(), 0, 0, 0777) &&
                           Give(SaveDir() + QStringLiteral("backup"), 0, 0, 0777) && Give(file, 0, 0, 0600);
        FAccount = std::make_unique<AccountGuard>(kOtherUserID, kOtherUserID);
        return given && FAccount->Ok();
    }

    bool MakeUnreadable() { return MakeUnreadable(DataFile()); }

    QString MissingTarget() const { return FFolders.Root() + QStringLiteral("/share/access.dat"); }

    QString Expected() const
    {
        switch (GetParam()) {
        case Unreadable::FolderAtItsName:
            return QStringLiteral("%1 を読み込めません: %2").arg(FFile, SystemReasonText(EISDIR)) + kEnds;
        case Unreadable::OtherAccountsPrivate:
            return QStringLiteral("%1 を開けません: %2").arg(FFile, SystemReasonText(EACCES)) + kEnds;
        case Unreadable::LinkLeadingNowhere:
            break;
        }
        return QStringLiteral("%1 を開けません: リンク先の %2 が見つかりません").arg(FFile, MissingTarget()) +
               kEnds;
    }

    // Nothing was written: the file (or folder) as it was, no copy kept aside.
    void ExpectNothingWritten()
    {
        if (GetParam() == Unreadable::FolderAtItsName) {
            EXPECT_TRUE(QFileInfo(FFile).isDir());
        } else if (GetParam() == Unreadable::LinkLeadingNowhere) {
            EXPECT_EQ(QFileInfo(FFile).symLinkTarget(), MissingTarget());
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(MissingTarget()).absolutePath()));
        } else {
            EXPECT_EQ(ReadBytes(FFile), FBefore);
        }
        EXPECT_TRUE(QDir(SaveDir()).entryList({QStringLiteral("*.broken-*")}).isEmpty());
    }

    QString FFile;
    QByteArray FBefore;
    std::unique_ptr<AccountGuard> FAccount;
};

} // namespace

TEST_P(DataFolderAccess, StartOnAFileItCannotReadEndsWithoutTheQuestion)
{
    WriteRegister();
    if (!MakeUnreadable())
        GTEST_SKIP() << "needs root to run as another account";
    StartStation();
    EXPECT_EQ(Seam().MessageTexts(), QStringList{Expected()});
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    FAccount.reset();
    ExpectNothingWritten();
    EXPECT_TRUE(QDir(SaveDir() + QStringLiteral("backup")).entryList(QDir::Files).isEmpty());
}

// The same for the safety copy of a restore cut short, when it is all there is: its data are
// not taken for lost, and no data file takes its place.
TEST_P(DataFolderAccess, StartOnASafetyCopyItCannotReadEndsWithoutTheQuestion)
{
    WriteRegister();
    const QString old = SaveDir() + QStringLiteral("access.old");
    ASSERT_TRUE(QFile::rename(DataFile(), old));
    if (!MakeUnreadable(old))
        GTEST_SKIP() << "needs root to run as another account";
    StartStation();
    EXPECT_EQ(Seam().MessageTexts(), QStringList{Expected()});
    EXPECT_TRUE(FormMain->TerminateRequested());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    FAccount.reset();
    ExpectNothingWritten();
    EXPECT_FALSE(QFileInfo::exists(DataFile()));
}

TEST_P(DataFolderAccess, ReloadOfAFileItCannotReadEndsWithoutTheQuestion)
{
    WriteRegister();
    StartStation();
    ASSERT_EQ(Recorder().ThUserInfoManager()->Count(), 1);
    if (!MakeUnreadable())
        GTEST_SKIP() << "needs root to run as another account";
    // The pages cannot be filled from memory, so the window reads the file again.
    int probeCalls = 0;
    LoadAllTabsProbeGuard probe([&] {
        if (++probeCalls == 1)
            throw std::runtime_error("damaged in memory");
    });
    ClickAdminExpectingNoWindow("the reload ends the program on a file it cannot read");
    EXPECT_EQ(Seam().MessageTexts(), QStringList{Expected()});
    EXPECT_TRUE(FormConfig->ProgramEnding());
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    DestroyStationForms();
    FAccount.reset();
    ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(Ways, DataFolderAccess,
                         ::testing::Values(Unreadable::FolderAtItsName, Unreadable::OtherAccountsPrivate,
                                           Unreadable::LinkLeadingNowhere));

// A damaged file that cannot be kept aside (here the disk takes no file that large) is not
// cleared after Yes: the program ends as after No, saying why, and the file stays as it was.
class DamagedFileNotKept : public StationAdminFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DamagedFileNotKept, YesEndsTheProgramWithTheFileAsItWas)
{
    const bool onReload = GetParam();
    WriteDataFile([](TThTimeRecorder& r) {
        for (int i = 0; i < 200; ++i)
            r.ThUserInfoManager()->Add(
                MakeUser(QStringLiteral("U%1").arg(i), QStringLiteral("利用者"), kCard));
    });
    QByteArray damaged = ReadBytes(DataFile());
    damaged.truncate(damaged.size() - 10);
    int probeCalls = 0;
    LoadAllTabsProbeGuard probe([&] {
        if (++probeCalls == 1)
            throw std::runtime_error("damaged in memory");
    });
    if (onReload) {
        StartStation();
        ASSERT_EQ(Recorder().ThUserInfoManager()->Count(), 200);
        // The day's backup is there, so the window's opening writes none under the limit.
        ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("backup/2024_05_06.dat"), "kept"));
    }
    ASSERT_TRUE(WriteBytes(DataFile(), damaged));
    Seam().QueueAnswers({true});
    {
        FileSizeLimitGuard full(static_cast<rlim_t>(damaged.size() / 2));
        ASSERT_TRUE(full.Ok());
        if (onReload)
            ClickAdminExpectingNoWindow("the reload ends the program on a file it cannot keep aside");
        else
            StartStation();
    }
    const QString aside = DataFile() + QStringLiteral(".broken-20240507-084500");
    EXPECT_EQ(Seam().MessageTexts(),
              (QStringList{kDamagedFileQuestion,
                           QStringLiteral("読み込めなかったデータファイルを退避できませんでした: "
                                          "%1 に書き込めません: ファイルが大きすぎます")
                                   .arg(aside) +
                               kEnds}));
    EXPECT_TRUE(FormMain->SkipExitWork());
    EXPECT_TRUE(FormMain->EndedByError());
    EXPECT_EQ(FormConfig->ProgramEnding(), onReload);
    DestroyStationForms();
    EXPECT_EQ(ReadBytes(DataFile()), damaged);
    EXPECT_FALSE(QFileInfo::exists(aside));
}

INSTANTIATE_TEST_SUITE_P(StartAndReload, DamagedFileNotKept, ::testing::Bool());

// A data folder of the group "users" (setgid, 02770) with the data file root:users 0660: root
// stamps an entry and ends, another account of the group stamps the exit and ends, and root
// starts once more. Each of them reads what the one before saved.
TEST_F(StationAdminFixture, ADataFolderAGroupSharesStaysUsableByEachOfItsAccounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another account of the group";
    for (const QString& dir :
         QStringList{FFolders.Root(), FFolders.DataHome(), FFolders.DataHome() + QStringLiteral("/MIRELO")}) {
        QDir().mkpath(dir);
        ASSERT_TRUE(Give(dir, 0, 0, 0755));
    }
    QDir().mkpath(SaveDir());
    ASSERT_TRUE(Give(SaveDir(), 0, kSharedGroupID, 02770));
    {
        TThTimeRecorder r(QStringLiteral("s"), QStringLiteral("b"));
        r.ThUserInfoManager()->Add(MakeUser(QStringLiteral("U1"), QStringLiteral("山田太郎"), kCard));
        ASSERT_TRUE(r.SaveToFile(DataFile()));
    }
    ASSERT_TRUE(Give(DataFile(), 0, kSharedGroupID, 0660));
    const auto stamp = [&](int key) {
        StartStation();
        ASSERT_TRUE(Seam().MessageTexts().isEmpty()) << Seam().MessageTexts().join(u'|').toStdString();
        QTest::keyClick(FormMain, static_cast<Qt::Key>(key));
        ReaderTick();
        EXPECT_EQ(FormMain->MessageColor(), White) << FormMain->MessageText().toStdString();
        DestroyStationForms();
    };

    // The card lies on the reader for both accounts.
    PutCard(kCard);
    ASSERT_TRUE(Give(FCard.Path(), 0, 0, 0644));
    stamp(Qt::Key_1);
    EXPECT_EQ(StatOf(DataFile()).mode, 0660);
    EXPECT_EQ(StatOf(DataFile()).group, kSharedGroupID);
    const QString backupDir = SaveDir() + QStringLiteral("backup");
    EXPECT_EQ(StatOf(backupDir).mode, 02770);
    EXPECT_EQ(StatOf(backupDir).group, kSharedGroupID);
    const QString backup = backupDir + QStringLiteral("/2024_05_06.dat");
    EXPECT_EQ(StatOf(backup).mode, 0660);
    EXPECT_EQ(StatOf(backup).group, kSharedGroupID);

    FNow = FNow.addSecs(8 * 3600);
    {
        AccountGuard member(kOtherUserID, kSharedGroupID);
        ASSERT_TRUE(member.Ok());
        stamp(Qt::Key_2);
    }
    EXPECT_EQ(StatOf(DataFile()).mode, 0660);
    EXPECT_EQ(StatOf(DataFile()).group, kSharedGroupID);

    StartStation();
    EXPECT_TRUE(Seam().MessageTexts().isEmpty()) << Seam().MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(Recorder().ThWorkTimeInfoManager()->Count(), 1);
    EXPECT_DOUBLE_EQ(Recorder().ThWorkTimeInfoManager()->GetItem(0)->WorkFinishDateTime(),
                     DateTime::FromQDateTime(FNow));
}
