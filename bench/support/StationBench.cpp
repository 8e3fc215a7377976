/*
 * Prepares the process for offscreen station benchmarks in three stages. Environment variables are
 * set before the application exists. The message, sound and timer seams and a fixed clock come
 * after it. The last stage tears down the station's windows.
 */
#include "support/StationBench.h"

#include "records/DateTime.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "station/FormMain.h"
#include "station/StationForms.h"
#include "station/StationPaths.h"
#include "station/StationTimer.h"
#include "widgets/MessageDialogs.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <cstdio>

namespace benchstation {

void SetEnvironment(const QString& root)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "tallyport.debug=false;tallyport.info=false");
    qputenv("CUPS_SERVER", "127.0.0.1:9"); // no printer is asked for
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
}

void SetSeams(bool answer)
{
    SetProgramDirForTesting(QStringLiteral(TALLYPORT_BINARY_DIR "/bin/"));
    SetMessageBoxHandler([answer](const TMessageRequest& request) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
        return answer;
    });
    TFormMain::SetPlaySoundHandler([](const QByteArray&) {});
    TStationTimer::SetManualTicks(true);
}

void SetSeamsAndClock()
{
    SetSeams(false);
    const QDateTime lastDay =
        DateTime::ToQDateTime(DateTime::EncodeDateTime(2015, 4, 6) + 2499).addSecs(20 * 3600);
    DateTime::SetClock([lastDay] { return lastDay; });
}

void DestroyStation()
{
    if (FormMain) {
        TThTimeRecorder& recorder = *FormMain->ThTimeRecorder();
        // The server is cleared under the recorder's data lock before the windows are destroyed,
        // so their closing work reads it empty.
        TThLockHolder lock(recorder.DataLock());
        recorder.ThConfigInfo()->SetSmtpServer(QString());
    }
    DestroyStationForms();
}

} // namespace benchstation
