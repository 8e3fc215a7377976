/*
 * Sends the queued stamp mails at exit, or marks them all as failed, and then disconnects, tracing
 * any exception instead of passing it on.
 */
#include "mail/ExitMail.h"

#include "records/TallyportError.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"

#include <exception>

void SendStampMailAtExit(TThTimeRecorder& recorder)
{
    try {
        if (recorder.MailServerAuthAndConnect())
            recorder.SendMailFromReserveSendStampMailList();
        else
            recorder.UpdateMailSendResultAllFalse();
    } catch (const std::exception&) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("exit send: ") + ExceptionText();
    }
    // A separate try block, so the disconnect is still attempted when sending raised.
    try {
        recorder.MailServerDisconnect();
    } catch (const std::exception&) {
        qCDebug(lcTallyport).noquote() << QStringLiteral("exit disconnect: ") + ExceptionText();
    }
}
