// The program entry: one copy per data folder; the first creates every window once and runs the
// station until it closes.
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/SoundPlayer.h"
#include "platform/TerminationSignals.h"
#include "records/Trace.h"
#include "station/FormMain.h"
#include "station/StationForms.h"
#include "widgets/ApplicationSetup.h"
#include "widgets/FormConventions.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The exit code of every error that ends the program: a lock it cannot take, a data file it
// cannot read or may not clear.
constexpr int kErrorExitCode = 1;

// The progress traces ("[スレッド完了]" every minute, the loads and saves) are for looking into a
// problem: a normal run shows only the caught failures, TALLYPORT_TRACE=1 shows everything.
// QT_LOGGING_RULES, read after these rules, still has the last word.
void ChooseTraces()
{
    const QByteArray trace = qgetenv("TALLYPORT_TRACE");
    if (trace.isEmpty() || trace == "0")
        QLoggingCategory::setFilterRules(QStringLiteral("tallyport.debug=false"));
}

int RunProgram(int argc, char** argv)
{
    ChooseTraces();
    QApplication app(argc, argv);
    SetUpApplication();
    // The program ends when the station closes, not when some other window happens to be last.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start on the same data folder hands over to the running copy and ends without
    // any window; the guard's lock is taken before the station reads the data file. A lock that
    // cannot be had where one could be ends the program before anything is read or saved.
    SingleInstanceGuard guard(InitSaveDirs());
    if (!guard.IsFirstInstance()) {
        if (guard.Refusal().isEmpty())
            return 0;
        ShowErrorMessage(ProgramEndsMessage(guard.Refusal()), nullptr);
        return kErrorExitCode;
    }

    CreateStationForms();
    QObject::connect(&guard, &SingleInstanceGuard::raiseRequested, FormMain, [] {
        qCDebug(lcTallyport).noquote() << QStringLiteral("second start: station brought to the front");
        if (FormMain->isMinimized())
            FormMain->showNormal();
        FormMain->raise();
        FormMain->activateWindow();
    });
    EndEventLoopOnProgramEnding();
    // Shutdown, logout, a service manager or a terminal asking the program to end: the closing
    // work still runs, so queued notices are sent or kept for a retry and the data is saved.
    TTerminationSignals endRequests;
    QObject::connect(&endRequests, &TTerminationSignals::Requested, FormMain, [](int signalNumber) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("signal %1 received").arg(signalNumber);
        FormMain->EndOnSystemRequest();
    });

    int result = 0;
    if (!FormMain->TerminateRequested()) {
        FormMain->show();
        result = app.exec();
    }
    if (FormMain->EndedByError())
        result = kErrorExitCode;
    DestroyStationForms();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) would end the program in the middle of a save or of the copy
    // of a damaged data file; ignored, the write fails with EFBIG like one to a full disk, and
    // the save or the copy reports it with the previous file as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    const int result = RunProgram(argc, argv);
    // Everything is closed and saved. A sound server that stopped answering holds up the sound
    // thread, which was left running when the application went; the audio library's clean-up
    // at exit frees the locks that thread still waits on and aborts, so the program ends
    // without that clean-up.
    if (SoundPlayer::SoundThreadLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
