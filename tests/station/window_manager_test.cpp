// The built program under a real window manager (openbox on a display of its own), started many
// times: the window manager frames the station while the program places it, and a start that
// read the frame in the middle of that once placed every later window and box from a 1 x 1 frame
// at the station's corner, half off the screen. In every start the station stands whole in the
// middle of the screen, and the box its close button asks stands over it, wholly on the screen.
#include "XDisplay.h"
#include "station_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

using namespace StationProcessTest;

namespace {

constexpr int kStarts = 25;

class WindowManager
{
public:
    explicit WindowManager(const XDisplay& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.Name());
        FProcess.setProcessEnvironment(env);
        FProcess.start(QStringLiteral("openbox"), {});
        // Running once it has announced itself on the root window.
        const auto announced = [&display] {
            return display
                .Run(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        };
        FRunning = FProcess.waitForStarted(5000) && WaitFor(announced, 15000);
    }
    ~WindowManager() { Stop(FProcess); }
    bool Running() const { return FRunning; }

private:
    QProcess FProcess;
    bool FRunning = false;
};

// The program's windows on show whose title matches title (a regular expression).
QStringList ShownWindows(const XDisplay& display, qint64 pid, const QString& title)
{
    const QString found =
        display.XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         QString::number(pid), QStringLiteral("--name"), title});
    return found.isEmpty() ? QStringList() : found.split(u'\n');
}

// Where the window system has a window with the frame the window manager put round it; the root window's when
// window is empty: the screen.
QRect FrameOf(const XDisplay& display, const QString& window)
{
    const QString info =
        display.Run(QStringLiteral("xwininfo"),
                    window.isEmpty() ? QStringList{QStringLiteral("-root")}
                                     : QStringList{QStringLiteral("-frame"), QStringLiteral("-id"), window});
    auto value = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(R"(:\s*(-?\d+))"));
        return re.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

// The frame once it has held still for a moment: the window manager may still be placing it.
QRect SettledFrameOf(const XDisplay& display, const QString& window)
{
    QRect last = FrameOf(display, window);
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(100);
        const QRect now = FrameOf(display, window);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

} // namespace

TEST(ProgramUnderAWindowManager, EveryStartPlacesTheStationAndItsBoxWhollyOnTheScreen)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    XDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb (package xvfb) is needed for this test";
    ASSERT_FALSE(display.XDoTool({QStringLiteral("version")}).isEmpty())
        << "xdotool (package xdotool) is needed for this test";
    WindowManager manager(display);
    ASSERT_TRUE(manager.Running()) << "openbox (package openbox) is needed for this test";
    const QRect screen = FrameOf(display, QString());
    ASSERT_TRUE(screen.isValid());

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        StationProcess station;
        ASSERT_TRUE(station.WriteRegister());
        station.Environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        station.Environment().insert(QStringLiteral("DISPLAY"), display.Name());
        ASSERT_TRUE(station.Start());
        const qint64 pid = station.Process().processId();

        QStringList stations;
        ASSERT_TRUE(WaitFor(
            [&] {
                stations = ShownWindows(display, pid, QStringLiteral(" ver\\."));
                return !stations.isEmpty();
            },
            30000))
            << "the station did not come up";
        const QRect stationFrame = SettledFrameOf(display, stations.first());
        EXPECT_TRUE(screen.contains(stationFrame))
            << "station at " << stationFrame.x() << "," << stationFrame.y();
        EXPECT_LE((stationFrame.center() - screen.center()).manhattanLength(), 4)
            << "station not in the middle of the screen";

        // The close button at the station's top right asks "終了しますか？".
        const QStringList before = ShownWindows(display, pid, QStringLiteral("^タリポート$"));
        display.XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), stations.first(),
                         QString::number(stationFrame.width() - 36), QStringLiteral("31"),
                         QStringLiteral("click"), QStringLiteral("1")});
        QString box;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const QString& w : ShownWindows(display, pid, QStringLiteral("^タリポート$"))) {
                    if (!before.contains(w))
                        box = w;
                }
                return !box.isEmpty();
            },
            15000))
            << "no box came up";
        const QRect boxFrame = SettledFrameOf(display, box);
        EXPECT_TRUE(screen.contains(boxFrame)) << "box at " << boxFrame.x() << "," << boxFrame.y();
        EXPECT_LE((boxFrame.center() - stationFrame.center()).manhattanLength(), 40)
            << "box at " << boxFrame.x() << "," << boxFrame.y() << " " << boxFrame.width() << "x"
            << boxFrame.height() << ", not over the station";
        Stop(station.Process());
    }
}
