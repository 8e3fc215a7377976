#pragma once

// A station run for real inside the test process: the windows are created as the program
// creates them, in a temporary data home, with the program's own resources (build/bin), the
// "file:" card reader, a clock the test sets, timers ticked by hand, message boxes answered
// by the seam and sounds recorded instead of played.

#include "PlatformGuards.h"
#include "StationGuards.h"
#include "TestFiles.h"
#include "TestGuards.h"
#include "WidgetGuards.h"
#include "records/ThTimeRecorder.h"
#include "station/FormMain.h"
#include "station/StationForms.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace StationTest {

inline QString ProgramDirOfBuild()
{
    return ProgramDirGuard::BuildProgramDir();
}

// Runs the event loop until pred holds or ms milliseconds have passed; false on time-out.
inline bool WaitUntil(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The question the station and the administrator window's reload ask about a damaged data
// file, word for word: the one copy of it in the tests.
inline const QString kDamagedFileQuestion =
    QStringLiteral("保存データが破損しているか別アプリケーションによりロックされているためデータの読み込みに"
                   "失敗しました。\r\n\r\n"
                   "保持しているデータを消去しバックアップから復元を行う場合は、[はい]を選択してください。");

inline std::unique_ptr<TThUserInfo> MakeUser(const QString& id, const QString& name, const QString& card)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetCardID(card);
    user->SetMail_1(id.toLower() + QStringLiteral("@example.com"));
    return user;
}

class StationFixture : public ::testing::Test
{
protected:
    static constexpr int White = 0xFFFFFF;
    static constexpr int Red = 0x0000FF;

    void SetUp() override { ASSERT_TRUE(FFolders.IsValid()); }

    void TearDown() override
    {
        if (FormMain)
            DestroyStationForms();
    }

    // Where the station keeps its data under this test's data home.
    QString SaveDir() const { return FFolders.SaveDir(); }
    QString DataFile() const { return SaveDir() + QStringLiteral("access.dat"); }

    // Writes a data file before the station starts.
    void WriteDataFile(const std::function<void(TThTimeRecorder&)>& fill)
    {
        QDir().mkpath(SaveDir() + QStringLiteral("backup"));
        TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
        fill(recorder);
        recorder.SaveToFile(DataFile());
    }

    void StartStation()
    {
        CreateStationForms();
        ASSERT_NE(FormMain, nullptr);
    }

    TThTimeRecorder& Recorder() { return *FormMain->ThTimeRecorder(); }

    void AddUser(const QString& id, const QString& name, const QString& card)
    {
        Recorder().ThUserInfoManager()->Add(MakeUser(id, name, card));
    }

    void PutCard(const QString& card) { ASSERT_TRUE(FCard.Put(card)); }
    void LiftCard() { FCard.Lift(); }

    void ClockTick() { FormMain->TimerUpdateDateTimeTimer(); }
    void ReaderTick() { FormMain->TimerCardReaderTimer(); }

    // The stored data as a fresh recorder reads it back from the disk.
    std::unique_ptr<TThTimeRecorder> LoadBack(const QString& path)
    {
        auto recorder = std::make_unique<TThTimeRecorder>(QString(), QString());
        EXPECT_TRUE(recorder->LoadFromFile(path));
        return recorder;
    }

    DialogGuard& Seam() { return FSeam; }
    const QList<QByteArray>& Sounds() const { return FSound.Played(); }

    // The seams of a station run, in the order they are set; the windows are gone (TearDown)
    // before the first of them is put back.
    DataFoldersGuard FFolders;
    ProgramDirGuard FProgramDir;
    InstallSettingsGuard FSettings;
    CardFileGuard FCard{FFolders.Root() + QStringLiteral("/card.txt")};
    ManualTicksGuard FManualTicks;
    QDateTime FNow{QDate(2024, 5, 7), QTime(8, 45, 0)};
    ClockGuard FClock{[this] { return FNow; }};
    SoundGuard FSound;
    DialogGuard FSeam;
};

} // namespace StationTest
