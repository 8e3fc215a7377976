// Once the program has said that it ends, it ends: after the administrator window's reload ends
// the program (a file it cannot read, a damaged file that cannot be kept aside, No to clearing
// damaged data), the event loop is left without the station's "終了しますか？", and nothing that
// still reaches the station (the administrator button, a card, the notice timer, a close, a
// termination signal, its destruction) asks anything or writes the data file.
#include "station/StationForms.h"
#include "station_admin_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace StationAdminTest;

namespace {

const QString kCard = QStringLiteral("012E3F00A00B0CFF");
const QString kCloseQuestion = QStringLiteral("終了しますか？");
// Returned by the application's event loop when the watchdog ended it.
constexpr int kWatchdogExit = 77;

// Runs the application's event loop, as the program runs it, until something ends it. A
// watchdog ends it instead, returning kWatchdogExit, as soon as the station asks whether to
// end, or after a bound generous enough for a loaded machine.
int RunEventLoop(const DialogGuard& seam)
{
    QTimer watchdog;
    watchdog.setInterval(10);
    QDeadlineTimer bound(60000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (seam.MessageTexts().contains(kCloseQuestion) || bound.hasExpired())
            QCoreApplication::exit(kWatchdogExit);
    });
    watchdog.start();
    return QCoreApplication::exec();
}

enum class Way
{
    FileItCannotRead,  // a folder at the data file's name
    CopyAsideFailed,   // damaged, Yes, and the disk takes no copy that large
    NoToClearingDamage // damaged, No
};

class ProgramEnd : public StationAdminFixture, public ::testing::WithParamInterface<Way>
{
};

} // namespace

TEST_P(ProgramEnd, AfterTheReloadEndsTheProgramNothingAsksOrSaves)
{
    const Way way = GetParam();
    WriteDataFile([](TThTimeRecorder& r) {
        for (int i = 0; i < 30; ++i)
            r.ThUserInfoManager()->Add(
                MakeUser(QStringLiteral("U%1").arg(i), QStringLiteral("利用者"),
                         i == 0 ? kCard : QStringLiteral("%1").arg(i, 16, 10, QChar(u'0'))));
        QString msg;
        for (int i = 0; i < 30; ++i)
            r.ThWorkTimeInfoManager()->RegistWorkTimeStart(QStringLiteral("U%1").arg(i), 45419.35, msg);
    });
    // The station on show and its end wired as the program does it.
    StartStation();
    FormMain->show();
    EndEventLoopOnProgramEnding();
    ASSERT_EQ(Recorder().ThUserInfoManager()->Count(), 30);
    // The day's backup is there, so opening the window writes none (under the size limit too).
    ASSERT_TRUE(WriteBytes(SaveDir() + QStringLiteral("backup/2024_05_06.dat"), "kept"));

    // What the disk holds from here on, and must still hold when the program has gone.
    QByteArray before;
    if (way == Way::FileItCannotRead) {
        ASSERT_TRUE(QFile::remove(DataFile()));
        ASSERT_TRUE(QDir().mkdir(DataFile()));
    } else {
        before = ReadBytes(DataFile());
        before.truncate(before.size() - 10);
        ASSERT_TRUE(WriteBytes(DataFile(), before));
    }
    // The pages cannot be filled from memory at the first opening, so the window reads the
    // file again; at a later opening they could.
    int probeCalls = 0;
    LoadAllTabsProbeGuard probe([&] {
        if (++probeCalls == 1)
            throw std::runtime_error("damaged in memory");
    });
    // The station's question, should it come, is answered No as the tester did.
    Seam().QueueAnswers({way == Way::CopyAsideFailed, false});
    {
        std::optional<FileSizeLimitGuard> full;
        if (way == Way::CopyAsideFailed) {
            full.emplace(static_cast<rlim_t>(before.size() / 2));
            ASSERT_TRUE(full->Ok());
        }
        ClickAdminExpectingNoWindow("the reload ends the program");
    }
    ASSERT_TRUE(FormConfig->ProgramEnding());
    const QStringList boxes = Seam().MessageTexts();
    ASSERT_EQ(boxes.size(), way == Way::CopyAsideFailed ? 2 : 1) << boxes.join(u'|').toStdString();

    EXPECT_EQ(RunEventLoop(Seam()), 0) << "the event loop did not end as the program said it ends";
    EXPECT_TRUE(FormMain->EndedByError());

    // Whatever still reaches the station asks nothing and changes nothing.
    ClickAdminExpectingNoWindow("no administrator window once the program has said it ends");
    PutCard(kCard);
    ReaderTick();
    FormMain->TimerForSendMailTimer();
    EXPECT_FALSE(FormMain->SendMailThreadRunning());
    EXPECT_TRUE(FormMain->close());
    // A termination signal still ends the loop.
    QTimer::singleShot(0, FormMain, &TFormMain::EndOnSystemRequest);
    EXPECT_EQ(RunEventLoop(Seam()), 0) << "a termination signal did not end the event loop";
    EXPECT_EQ(Seam().MessageTexts(), boxes);

    DestroyStationForms();
    if (way == Way::FileItCannotRead) {
        EXPECT_TRUE(QFileInfo(DataFile()).isDir());
    } else {
        EXPECT_EQ(ReadBytes(DataFile()), before);
    }
    EXPECT_TRUE(QDir(SaveDir()).entryList({QStringLiteral("*.broken-*")}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnd,
                         ::testing::Values(Way::FileItCannotRead, Way::CopyAsideFailed,
                                           Way::NoToClearingDamage),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             switch (info.param) {
                             case Way::FileItCannotRead:
                                 return std::string("FileItCannotRead");
                             case Way::CopyAsideFailed:
                                 return std::string("CopyAsideFailed");
                             case Way::NoToClearingDamage:
                                 break;
                             }
                             return std::string("NoToClearingDamage");
                         });
