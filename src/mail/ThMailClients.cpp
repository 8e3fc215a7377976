#include "mail/ThMailClients.h"

#include "records/TallyportError.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"

#include <memory>

TThMailClientsImpl::TThMailClientsImpl(TThTimeRecorder& recorder) : FRecorder(recorder) {}

TThMailClientsImpl::~TThMailClientsImpl()
{
    try {
        TThLockHolder mail(FRecorder.MailLock());
        FIdSmtp.Disconnect();
        SendMailFromReserveSendStampMailList();
    } catch (...) {
        // No box can be shown from a destructor, but the trace keeps why the notices were lost.
        qCWarning(lcTallyport).noquote() << QStringLiteral("mail clients closing: ") + ExceptionText();
    }
}

TThMailClientsImpl& TThMailClientsImpl::Install(TThTimeRecorder& recorder)
{
    TThLockHolder mail(recorder.MailLock());
    auto created = std::make_unique<TThMailClientsImpl>(recorder);
    TThMailClientsImpl& clients = *created;
    recorder.SetMailClients(std::move(created));
    return clients;
}

TThMailClientsImpl& TThMailClientsImpl::Of(TThTimeRecorder& recorder)
{
    // Whoever uses the clients holds the mail lock; taking it here as well makes the look-up
    // itself safe for a caller that only asks for them.
    TThLockHolder mail(recorder.MailLock());
    if (!recorder.MailClients())
        return Install(recorder);
    auto* clients = dynamic_cast<TThMailClientsImpl*>(recorder.MailClients());
    if (!clients)
        throw ETallyportError(QStringLiteral("The recorder's mail clients are not the mail layer's"));
    return *clients;
}
