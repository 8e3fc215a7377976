#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private print server for the tests: cupsd in the foreground on a loopback port with its own
// configuration, spool and logs in a temporary folder, and queues whose device is a file, so a
// job arrives as the PDF the program sent. Clients find it through CUPS_SERVER = Server().
// Stopped by its process id when the peer goes.
class TCupsPeer
{
public:
    // port: 0 picks a free one. The server is started by Start().
    explicit TCupsPeer(int port = 0);
    ~TCupsPeer();
    TCupsPeer(const TCupsPeer&) = delete;
    TCupsPeer& operator=(const TCupsPeer&) = delete;

    bool Start();
    void Stop();
    QString Error() const { return FError; }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    int Port() const { return FPort; }

    // A queue that writes each job, byte for byte, to outFile. A refusing queue rejects jobs.
    bool AddFileQueue(const QString& name, const QString& outFile, bool accepting = true,
                      bool makeDefault = false);
    // A queue like AddFileQueue whose filter takes delayMs before it hands the job through: each
    // job stays processing that long.
    bool AddSlowQueue(const QString& name, const QString& outFile, int delayMs);
    // Sets a default job option of a queue (lpadmin -o), e.g. "job-hold-until-default=indefinite".
    bool SetQueueOption(const QString& name, const QString& option);
    // Deletes a queue and its jobs (lpadmin -x).
    bool RemoveQueue(const QString& name);
    // Pauses a queue (cupsdisable): it still accepts jobs and holds them until resumed.
    bool Pause(const QString& name);
    // Resumes a paused queue (cupsenable): the jobs it holds print.
    bool Resume(const QString& name);
    // The number of jobs of queue that lpstat lists for which ("not-completed", "all"); -1 when
    // lpstat fails (on a queue the server does not have, for one).
    int JobCount(const QString& queue, const QString& which) const;
    // Waits until the queue has no unfinished job and the file is there; false on time-out.
    bool WaitForJobFile(const QString& queue, const QString& outFile, int timeoutMs = 20000) const;
    QString OutputFolder() const { return FDir.filePath(QStringLiteral("out")); }

private:
    bool Run(const QString& program, const QStringList& args, QString* output = nullptr) const;
    // Runs an administration command (lpadmin, cupsenable …); on failure Error() names it with
    // what it printed.
    bool Administer(const QString& program, const QStringList& args);

    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort;
    QString FError;
};
