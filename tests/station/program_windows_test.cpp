// The built program's windows as a desktop shows them: started on a display of its own (Xvfb),
// each window it maps carries exactly its caption as the title the window list shows, after
// whatever set-up the program runs, with no application name added.
#include "XDisplay.h"
#include "station_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace StationProcessTest;

namespace {

// The titles (_NET_WM_NAME) of the program's windows on show, sorted.
QStringList ShownTitles(const XDisplay& display)
{
    QStringList titles;
    // Qt's own helper windows carry no class; the program's windows carry its name.
    static const QRegularExpression window(
        QStringLiteral(R"re(^\s*(0x[0-9a-f]+) .*\("tallyport" "tallyport"\))re"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression name(QStringLiteral(R"re(^_NET_WM_NAME\(UTF8_STRING\) = "(.*)"$)re"),
                                         QRegularExpression::MultilineOption);
    auto windows = window.globalMatch(
        display.Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
    while (windows.hasNext()) {
        const QString id = windows.next().captured(1);
        if (!display.Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
                 .contains(QStringLiteral("IsViewable")))
            continue;
        const QRegularExpressionMatch title = name.match(display.Run(
            QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}));
        titles.append(title.hasMatch() ? title.captured(1) : QStringLiteral("<no title on %1>").arg(id));
    }
    titles.sort();
    return titles;
}

TEST(ProgramWindows, StationAndBackdropAreTitledWithTheProgramsCaption)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    XDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb (package xvfb) is needed for this test";

    StationProcess station;
    // The backdrop colour on: the station stands on its backdrop, two windows on show.
    ASSERT_TRUE(station.WriteRegister([](TThTimeRecorder& recorder) {
        recorder.ThConfigInfo()->SetUseAppBGColorFlg(true);
        recorder.ThConfigInfo()->SetAppBGColor(0x00336699);
    }));
    station.Environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    station.Environment().insert(QStringLiteral("DISPLAY"), display.Name());
    ASSERT_TRUE(station.Start());

    QStringList titles;
    const bool shown = WaitFor(
        [&] {
            titles = ShownTitles(display);
            return titles.size() >= 2 || station.Process().state() != QProcess::Running;
        },
        20000);
    const QString caption = QStringLiteral("タリポート ver.0.1");
    EXPECT_TRUE(shown) << titles.join(u'|').toStdString();
    EXPECT_EQ(titles.join(u'|').toStdString(), QStringList({caption, caption}).join(u'|').toStdString());

    ASSERT_TRUE(station.Signal(SIGTERM));
    EXPECT_TRUE(station.WaitForEnd(30000));
}

} // namespace
