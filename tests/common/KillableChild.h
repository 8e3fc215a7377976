#pragma once

// A child program that a test kills with SIGKILL at a moment of its work, to see what the work
// leaves on the disk. The child writes its lines straight to the descriptor ("ready" first,
// then what it has done), so that every line it wrote before it died reaches the test. The test
// waits for a line, waits as long as it likes, kills, and reads what the child said.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <sys/types.h>

// The number on the last line "word N" of a child's output, or -1 when there is none.
inline qint64 LastNumberAfter(const QByteArray& output, const QByteArray& word)
{
    qint64 number = -1;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(QByteArray(word + ' ')))
            number = line.mid(word.size() + 1).toLongLong();
    return number;
}

class KillableChild
{
public:
    KillableChild(const QString& program, const QStringList& args)
    {
        FProcess.setReadChannel(QProcess::StandardOutput);
        FProcess.start(program, args);
        FStarted = FProcess.waitForStarted(5000);
    }
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    bool Started() const { return FStarted; }

    // Reads the child's output until it holds text, the child ends or ms milliseconds pass,
    // looking every pollMs milliseconds (the time between a line and the test seeing it).
    // Whether the output holds text.
    bool WaitForOutput(const QByteArray& text, int ms, int pollMs)
    {
        QDeadlineTimer deadline(ms);
        while (!FOutput.contains(text) && !deadline.hasExpired() && FProcess.state() == QProcess::Running) {
            FProcess.waitForReadyRead(pollMs);
            FOutput += FProcess.readAllStandardOutput();
        }
        return FOutput.contains(text);
    }

    // Waits microseconds, then kills the child with SIGKILL.
    void KillAfter(qint64 microseconds)
    {
        QThread::usleep(static_cast<unsigned long>(microseconds));
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
    }

    // Waits up to ms milliseconds for the child's end and reads the rest of its output; whether
    // it ended.
    bool WaitForEnd(int ms)
    {
        const bool ended = FProcess.waitForFinished(ms);
        FOutput += FProcess.readAllStandardOutput();
        return ended;
    }

    // The exit code of a child that ended by itself; -1 when it was killed or crashed.
    int ExitCode() const { return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1; }
    bool EndedByItself() const { return FProcess.exitStatus() == QProcess::NormalExit; }

    const QByteArray& Output() const { return FOutput; }
    QByteArray Errors() { return FProcess.readAllStandardError(); }

private:
    QProcess FProcess;
    bool FStarted = false;
    QByteArray FOutput;
};

// Runs program to its end (at most ms milliseconds); its exit code, or -1 when it did not end
// by itself in that time.
inline int RunChildToEnd(const QString& program, const QStringList& args, int ms = 60000)
{
    KillableChild child(program, args);
    if (!child.Started() || !child.WaitForEnd(ms))
        return -1;
    return child.ExitCode();
}
