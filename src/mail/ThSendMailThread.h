#pragma once

#include <QString>
#include <QThread>
#include <mutex>

class TThTimeRecorder;

// One run of the notice sender: under the recorder's mail lock it connects once, resends the
// due failed notices, sends the queued ones newest first (or records them as failed when the
// server cannot be reached) and disconnects. Created not started; the creator connects to
// Completed, which carries the run's MsgError and is emitted after the mail lock has been
// released. The object deletes itself (deleteLater) once it has finished, so a queued
// receiver must not touch the thread object itself.
class TThSendMailThread : public QThread
{
    Q_OBJECT

public:
    explicit TThSendMailThread(TThTimeRecorder& thTimeRecorder, QObject* parent = nullptr);

    // The message of an exception that ended the run early; empty otherwise.
    QString MsgError() const;

Q_SIGNALS:
    // The run has ended and released the mail lock; msgError is MsgError() at that moment.
    void Completed(const QString& msgError);

protected:
    void run() override;

private:
    void RunBatch();
    void SetMsgError(const QString& text);

    TThTimeRecorder& FThTimeRecorder;
    mutable std::mutex FMsgErrorMutex;
    QString FMsgError;
};
