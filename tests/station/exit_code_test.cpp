// The built program's exit code tells a service manager or a script that it ended on an error:
// 1 when it cannot take the lock on its data folder, and 1 when it cannot read its data file.
// The box that says why waits for its click as on a desktop: the program runs on a display of
// its own (Xvfb), and the box is answered with the Return key as a user answers it (xdotool).
#include "XDisplay.h"
#include "station_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace StationProcessTest;

namespace {

// Waits for a window of the program on show (the box) and presses Return in it; false when none
// came up while the program ran.
bool AnswerTheBox(const XDisplay& display, StationProcess& station)
{
    QString window;
    const bool shown = WaitFor(
        [&] {
            window = display
                         .XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--classname"), QStringLiteral("tallyport")})
                         .section(u'\n', 0, 0);
            return !window.isEmpty() || station.Process().state() != QProcess::Running;
        },
        60000);
    if (!shown || window.isEmpty())
        return false;
    display.XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                     QStringLiteral("Return")});
    return true;
}

} // namespace

TEST(ProgramExitCode, AnErrorThatEndsTheProgramLeavesExitCodeOne)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    XDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb (package xvfb) is needed for this test";
    ASSERT_FALSE(display.XDoTool({QStringLiteral("version")}).isEmpty())
        << "xdotool (package xdotool) is needed for this test";

    struct Case
    {
        const char* name;
        std::function<bool(StationProcess&)> arrange;
    };
    const Case cases[] = {
        {"a folder at the lock file's name",
         [](StationProcess& s) {
             return s.WriteRegister() && QDir().mkdir(s.SaveDir() + QStringLiteral("MIRELO_TALLYPORT.lock"));
         }},
        {"a folder at the data file's name", [](StationProcess& s) { return QDir().mkdir(s.DataFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationProcess station;
        ASSERT_TRUE(c.arrange(station));
        station.Environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        station.Environment().insert(QStringLiteral("DISPLAY"), display.Name());
        ASSERT_TRUE(station.Start());
        EXPECT_TRUE(AnswerTheBox(display, station)) << "no box came up";
        ASSERT_TRUE(station.WaitForEnd(30000)) << "the program did not end\n" << station.Log().toStdString();
        const std::string log = station.Log().toStdString();
        EXPECT_EQ(station.Process().exitStatus(), QProcess::NormalExit) << log;
        EXPECT_EQ(station.Process().exitCode(), 1) << log;
        EXPECT_FALSE(station.Log().contains("Save Complete")) << log;
    }
}
