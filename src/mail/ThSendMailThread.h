#pragma once

#include <QString>
#include <QThread>

#include <mutex>

class TThTimeRecorder;

// One run of the notice sender: under the recorder's mail lock it connects once, resends the
// due failed notices, sends the queued ones newest first (or records them as failed when the
// server cannot be reached) and disconnects. Created not started; the creator connects to
// finished() (delivered to the creator's thread after the mail lock has been released) to
// read MsgError. The object deletes itself (deleteLater) once finished has been delivered.
class TThSendMailThread : public QThread
{
    Q_OBJECT

public:
    explicit TThSendMailThread(TThTimeRecorder& thTimeRecorder, QObject* parent = nullptr);

    // The message of an exception that ended the run early; empty otherwise.
    QString MsgError() const;

protected:
    void run() override;

private:
    void SetMsgError(const QString& text);

    TThTimeRecorder& FThTimeRecorder;
    mutable std::mutex FMsgErrorMutex;
    QString FMsgError;
};
