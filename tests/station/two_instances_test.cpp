// Two starts of the real program on one data folder: the second ends at once with exit code 0,
// without a window and without touching the data, whatever runtime folder it was started with
// (another session's, or none from cron or `sudo -u`); where it can reach the first, the first
// brings its station to the front.
#include "station_process.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace StationProcessTest;

namespace {

constexpr int kStartMs = 20000;

TEST(TwoInstancesTest, SecondStartOnTheSameDataEndsAtOnceWhateverItsRuntimeFolder)
{
    enum class Runtime
    {
        Same,
        Other,
        None
    };
    struct Case
    {
        const char* name;
        Runtime runtime;
        bool raised; // the first copy is asked to come forward
    };
    const Case cases[] = {
        {"the same runtime folder", Runtime::Same, true},
        {"another session's runtime folder", Runtime::Other, false},
        {"no runtime folder", Runtime::None, false},
    };
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationProcess first;
        ASSERT_TRUE(first.Start());
        // The first copy has loaded its data: it guards the data folder from here on.
        ASSERT_TRUE(first.WaitForLog("Load Complete", kStartMs)) << first.Log().toStdString();

        // The second copy on the first one's data folder and home.
        StationProcess second;
        second.Environment() = first.Environment();
        QTemporaryDir otherRuntime;
        ASSERT_TRUE(otherRuntime.isValid());
        if (c.runtime == Runtime::Other)
            second.Environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        else if (c.runtime == Runtime::None)
            second.Environment().remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(second.Start());
        ASSERT_TRUE(second.WaitForEnd(10000)) << "the second copy did not end";
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(second.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.Process().exitCode(), 0);
        // It loaded nothing and saved nothing.
        EXPECT_FALSE(second.Log().contains("Load Complete")) << second.Log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(first.DataFile()));

        if (c.raised) {
            EXPECT_TRUE(first.WaitForLog("second start: station brought to the front", 10000))
                << first.Log().toStdString();
        }
        EXPECT_EQ(first.Process().state(), QProcess::Running);
    }
}

// Without a runtime folder a copy once fell back to the system's temporary folder, where any
// local user can take Qt's runtime folder name and listen on the guard's socket name: the
// station then sent its raise request there and ended. Such a socket must not stop it.
TEST(TwoInstancesTest, SocketPlantedInTheTemporaryFolderDoesNotStopTheStation)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // Qt's fallback runtime folder, taken by someone else (here: not a folder at all).
    QFile taken(shared.path() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    QLocalServer planted;
    planted.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(
        planted.listen(shared.path() + QStringLiteral("/MIRELO_TALLYPORT-") + QString::number(::getuid())))
        << planted.errorString().toStdString();

    StationProcess station;
    station.Environment().remove(QStringLiteral("XDG_RUNTIME_DIR"));
    station.Environment().insert(QStringLiteral("TMPDIR"), shared.path());
    ASSERT_TRUE(station.Start());
    EXPECT_TRUE(station.WaitForLog("Load Complete", kStartMs)) << station.Log().toStdString();
    EXPECT_EQ(station.Process().state(), QProcess::Running);
}

} // namespace
