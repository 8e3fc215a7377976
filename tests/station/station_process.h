#pragma once

// The built program started as a child process in a register of its own, for the tests that
// run the real program (its end on a signal, its windows on a real display).

#include "TestFiles.h"
#include "records/ThTimeRecorder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace StationProcessTest {

inline const QString kProgram = QStringLiteral(TALLYPORT_BINARY_DIR "/bin/tallyport");
inline const QString kCard = QStringLiteral("012E3F00A00B0CFF");

inline bool WaitFor(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

inline void Stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(5000);
}

// The data file as a fresh recorder reads it; null when it is missing or unreadable.
inline std::unique_ptr<TThTimeRecorder> Load(const QString& path)
{
    auto recorder = std::make_unique<TThTimeRecorder>(QString(), QString());
    if (!QFileInfo::exists(path) || !recorder->LoadFromFile(path))
        return nullptr;
    return recorder;
}

// The built program in a register of its own: a temporary data home with one user and the
// "file:" card reader, run offscreen unless told otherwise, with its traces collected, each
// with its kind ("debug tallyport: …", "warning tallyport: …").
class StationProcess
{
public:
    StationProcess()
    {
        const QString runtime = FTmp.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(FTmp.path() + QStringLiteral("/home"));
        QDir().mkpath(SaveDir() + QStringLiteral("backup"));
        const QString ini = FTmp.path() + QStringLiteral("/install.ini");
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Tallyport]\nCardReader=file:" + QFile::encodeName(CardFile()) + "\n");

        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), FTmp.path() + QStringLiteral("/data"));
        FEnv.insert(QStringLiteral("HOME"), FTmp.path() + QStringLiteral("/home"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        FEnv.insert(QStringLiteral("TALLYPORT_INSTALL_INI"), ini);
        FEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallyport.debug=true"));
        FEnv.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
    }
    ~StationProcess() { Stop(FProcess); }

    QString SaveDir() const { return FTmp.path() + QStringLiteral("/data/MIRELO/Tallyport/"); }
    QString DataFile() const { return SaveDir() + QStringLiteral("access.dat"); }
    QString CardFile() const { return FTmp.path() + QStringLiteral("/card.txt"); }
    QProcessEnvironment& Environment() { return FEnv; }
    QProcess& Process() { return FProcess; }
    const QByteArray& Log() const { return FLog; }

    // The register before the start: one user with kCard, then what adjust changes.
    bool WriteRegister(const std::function<void(TThTimeRecorder&)>& adjust = {})
    {
        TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(QStringLiteral("U001"));
        user->SetUserName(QStringLiteral("山田太郎"));
        user->SetCardID(kCard);
        user->SetMail_1(QStringLiteral("parent@example.jp"));
        recorder.ThUserInfoManager()->Add(std::move(user));
        if (adjust)
            adjust(recorder);
        return recorder.SaveToFile(DataFile());
    }

    bool Start()
    {
        FProcess.setProcessEnvironment(FEnv);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(kProgram, {});
        return FProcess.waitForStarted(5000);
    }

    // A card on the reader until the station has stamped and saved the entry; the sending thread
    // starts only at the minute tick, so a notice is still queued then.
    bool StampEntry()
    {
        QFile card(CardFile());
        if (!card.open(QIODevice::WriteOnly))
            return false;
        card.write(kCard.toLatin1());
        card.close();
        const bool stamped = WaitFor(
            [&] {
                FLog += FProcess.readAll();
                auto stored = Load(DataFile());
                return stored && stored->ThWorkTimeInfoManager()->Count() == 1;
            },
            20000);
        QFile::remove(CardFile());
        return stamped;
    }

    // Collects the program's output until it holds text; false when the time ran out first or
    // the program ended without it.
    bool WaitForLog(const QByteArray& text, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!FLog.contains(text)) {
            if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning) {
                FLog += FProcess.readAll();
                return FLog.contains(text);
            }
            FProcess.waitForReadyRead(20);
            FLog += FProcess.readAll();
        }
        return true;
    }

    bool Signal(int signalNumber)
    {
        return ::kill(static_cast<pid_t>(FProcess.processId()), signalNumber) == 0;
    }
    bool WaitForEnd(int ms)
    {
        const bool ended = FProcess.waitForFinished(ms);
        FLog += FProcess.readAll();
        return ended;
    }

private:
    QTemporaryDir FTmp;
    QProcessEnvironment FEnv;
    QProcess FProcess;
    QByteArray FLog;
};

} // namespace StationProcessTest
