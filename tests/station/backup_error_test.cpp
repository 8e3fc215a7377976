// A daily backup that cannot be made (a backup folder another account made private, in a data
// folder now shared) fails the same way at every card touch. The station says so in a box once
// per run and traces every failure, and goes on stamping and saving without a box at each
// touch; a failing save of the stamp itself is still shown every time.
#include "station_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace StationTest;

namespace {

bool Give(const QString& path, unsigned user, unsigned group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

QString Card(int i)
{
    return QStringLiteral("%1").arg(i + 1, 16, 10, QChar(u'0'));
}

class BackupError : public StationFixture
{
protected:
    // The register with count users, saved by the account the station runs as, whose data
    // folder holds a backup folder it cannot write: root's private one when the test runs as
    // root (the station then runs as another account), else one without write access.
    void SetUpRegister(int count)
    {
        WriteDataFile([count](TThTimeRecorder& r) {
            for (int i = 0; i < count; ++i)
                r.ThUserInfoManager()->Add(
                    MakeUser(QStringLiteral("U%1").arg(i), QStringLiteral("利用者"), Card(i)));
        });
        const QString backup = SaveDir() + QStringLiteral("backup");
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0500), 0);
            return;
        }
        // The card reader's file lies in the test's own folder, which the account may write.
        ASSERT_TRUE(Give(FFolders.Root(), 0, 0, 0777));
        for (const QString& dir :
             QStringList{FFolders.DataHome(), FFolders.DataHome() + QStringLiteral("/MIRELO")})
            ASSERT_TRUE(Give(dir, 0, 0, 0755)) << dir.toStdString();
        ASSERT_TRUE(Give(SaveDir(), kOtherUserID, kOtherUserID, 0700));
        ASSERT_TRUE(Give(DataFile(), kOtherUserID, kOtherUserID, 0600));
        ASSERT_TRUE(Give(backup, 0, 0, 0700));
        FAccount = std::make_unique<AccountGuard>(kOtherUserID, kOtherUserID);
        ASSERT_TRUE(FAccount->Ok());
    }

    // The card of user i laid on the reader for one reading, then lifted; the reader rests
    // for the seconds after a stamp.
    void Touch(int i)
    {
        PutCard(Card(i));
        ReaderTick();
        LiftCard();
        for (int tick = 0; tick < 3; ++tick)
            ClockTick();
    }

    QStringList BackupTraces() const { return FTraces.Lines().filter(QStringLiteral("AutoBackup failed: ")); }

    TraceGuard FTraces;
    std::unique_ptr<AccountGuard> FAccount;
};

} // namespace

TEST_F(BackupError, ABackupThatCannotBeMadeIsShownOnceAndEveryStampIsSaved)
{
    constexpr int kTouches = 4;
    SetUpRegister(kTouches + 2);
    StartStation();
    ASSERT_TRUE(Seam().MessageTexts().isEmpty()) << Seam().MessageTexts().join(u'|').toStdString();

    for (int i = 0; i < kTouches; ++i) {
        SCOPED_TRACE(i);
        Touch(i);
        EXPECT_EQ(FormMain->MessageColor(), White) << FormMain->MessageText().toStdString();
        EXPECT_EQ(Seam().Messages().size(), 1) << Seam().MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(BackupTraces().size(), i + 1);
        EXPECT_EQ(LoadBack(DataFile())->ThWorkTimeInfoManager()->Count(), i + 1);
    }
    ASSERT_FALSE(Seam().MessageTexts().isEmpty());
    EXPECT_TRUE(Seam().MessageTexts().first().contains(SaveDir() + QStringLiteral("backup")))
        << Seam().MessageTexts().first().toStdString();

    // The stamp's own save failing (the data folder taken from the account too) is no backup
    // failure: each one is shown.
    FAccount.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(SaveDir()).constData(), 0500), 0);
    if (::geteuid() == 0)
        FAccount = std::make_unique<AccountGuard>(kOtherUserID, kOtherUserID);
    Touch(kTouches);
    Touch(kTouches + 1);
    EXPECT_EQ(Seam().Messages().size(), 3) << Seam().MessageTexts().join(u'|').toStdString();
    DestroyStationForms();
    FAccount.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(SaveDir()).constData(), 0700), 0);
    EXPECT_EQ(LoadBack(DataFile())->ThWorkTimeInfoManager()->Count(), kTouches);
}
