#pragma once

// A PulseAudio server of a test's own with a null sink, on a private socket in a temporary
// runtime folder: a real audio output for the sound tests. Pause() stops the server with
// SIGSTOP (a sound server that hangs: it keeps its socket but answers nothing); the server is
// resumed and stopped when the peer goes.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/types.h>

class PulseAudioPeer
{
public:
    PulseAudioPeer() = default;
    ~PulseAudioPeer() { Stop(); }
    PulseAudioPeer(const PulseAudioPeer&) = delete;
    PulseAudioPeer& operator=(const PulseAudioPeer&) = delete;

    // Starts the server and waits until its socket is there. False (with Error() telling why)
    // when pulseaudio is missing or does not come up.
    bool Start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            FError = QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh)");
            return false;
        }
        if (!FDir.isValid() || !QDir(FDir.path()).mkpath(QStringLiteral("run")) ||
            !QDir(FDir.path()).mkpath(QStringLiteral("home"))) {
            FError = QStringLiteral("no temporary folder for pulseaudio");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                 QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                                 QStringLiteral("--load=module-native-protocol-unix")});
        if (!FProcess.waitForStarted(5000)) {
            FError = FProcess.errorString();
            return false;
        }
        const QString socket = FDir.filePath(QStringLiteral("run/pulse/native"));
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket)) {
            if (deadline.hasExpired() || FProcess.state() != QProcess::Running) {
                FProcess.waitForReadyRead(100);
                FError = QStringLiteral("pulseaudio did not come up: ") +
                         QString::fromLocal8Bit(FProcess.readAll());
                return false;
            }
            QThread::msleep(20);
        }
        FAddress = QStringLiteral("unix:") + socket;
        return true;
    }

    QString Error() const { return FError; }
    // The value of PULSE_SERVER that points a client at this server.
    QString Address() const { return FAddress; }

    // Names of the clients connected to the server and the number of playback streams it
    // holds; empty and -1 when pactl fails.
    QStringList Clients() const { return PactlColumn(QStringLiteral("clients"), 2); }
    int StreamCount() const
    {
        bool ok = false;
        const QByteArray out = Pactl({QStringLiteral("sink-inputs")}, &ok).trimmed();
        if (!ok)
            return -1;
        return out.isEmpty() ? 0 : static_cast<int>(out.count('\n') + 1);
    }
    // The sample format of each playback stream the server holds, as pactl words it
    // ("s16le 1ch 22050Hz"): which sound a stream plays. Empty when pactl fails.
    QStringList StreamFormats() const { return PactlColumn(QStringLiteral("sink-inputs"), 4); }

    qint64 ProcessId() const { return FProcess.processId(); }
    bool Pause() { return Send(SIGSTOP); }
    bool Resume() { return Send(SIGCONT); }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        Resume();
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

private:
    bool Send(int signalNumber)
    {
        return FProcess.state() == QProcess::Running &&
               ::kill(static_cast<pid_t>(FProcess.processId()), signalNumber) == 0;
    }

    // One column of what pactl lists in short form, a line each.
    QStringList PactlColumn(const QString& what, int column) const
    {
        QStringList values;
        for (const QByteArray& line : Pactl({what}).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() > column)
                values << QString::fromUtf8(fields.at(column));
        }
        return values;
    }

    QByteArray Pactl(const QStringList& what, bool* ok = nullptr) const
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), FAddress);
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"),
                    QStringList{QStringLiteral("list"), QStringLiteral("short")} + what);
        const bool done = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
                          pactl.exitCode() == 0;
        if (!done)
            pactl.kill();
        if (ok)
            *ok = done;
        return done ? pactl.readAllStandardOutput() : QByteArray();
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    QString FAddress;
    QString FError;
};
