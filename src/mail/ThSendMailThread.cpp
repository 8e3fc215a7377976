#include "mail/ThSendMailThread.h"

#include "records/TallyportError.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"

#include <exception>
#include <mutex>

TThSendMailThread::TThSendMailThread(TThTimeRecorder& thTimeRecorder, QObject* parent)
    : QThread(parent), FThTimeRecorder(thTimeRecorder)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

QString TThSendMailThread::MsgError() const
{
    std::lock_guard<std::mutex> guard(FMsgErrorMutex);
    return FMsgError;
}

void TThSendMailThread::SetMsgError(const QString& text)
{
    std::lock_guard<std::mutex> guard(FMsgErrorMutex);
    FMsgError = text;
}

void TThSendMailThread::run()
{
    RunBatch();
    // After the mail lock is released: the main thread may take it as soon as it hears this.
    Q_EMIT Completed(MsgError());
}

void TThSendMailThread::RunBatch()
{
    TThTimeRecorder& recorder = FThTimeRecorder;
    // Held for the whole run and released before finished() reaches the creator.
    TThLockHolder mail(recorder.MailLock());

    // Each check takes the data lock itself; held around both, it would stay held through
    // the whole retry walk, which gives it back between its steps so a touch waits briefly.
    const bool pending = recorder.HasReserveSendStampMail() || recorder.HasSendRetryMail();
    if (!pending)
        return;

    try {
        if (recorder.MailServerAuthAndConnect()) {
            qCDebug(lcTallyport).noquote() << QStringLiteral("再送、打刻メール送信");
            recorder.SendRetryMail();
            recorder.SendMailFromReserveSendStampMailList();
            qCDebug(lcTallyport).noquote() << QStringLiteral("再送、打刻メール送信完了");
        } else {
            recorder.UpdateMailSendResultAllFalse();
        }
    } catch (...) {
        SetMsgError(ExceptionText());
    }
    try {
        recorder.MailServerDisconnect();
    } catch (...) {
        SetMsgError(ExceptionText());
    }
}
