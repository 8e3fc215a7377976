#include "mail/ThMailClients.h"

TThMailClientsImpl& TThMailClientsImpl::Of(TThTimeRecorder& recorder)
{
    // Whoever uses the clients holds the mail lock; taking it here as well makes the creation
    // itself safe for a caller that only asks for them.
    TThLockHolder mail(recorder.MailLock());
    auto* clients = dynamic_cast<TThMailClientsImpl*>(recorder.MailClients());
    if (!clients) {
        auto created = std::make_unique<TThMailClientsImpl>();
        clients = created.get();
        recorder.SetMailClients(std::move(created));
    }
    return *clients;
}

void TThMailClientsImpl::RecorderDestroying(TThTimeRecorder& recorder) noexcept
{
    try {
        TThLockHolder mail(recorder.MailLock());
        FIdSmtp.Disconnect();
        recorder.SendMailFromReserveSendStampMailList();
    } catch (...) {
        // Nothing can be reported from a destructor; the notices go with the queue.
    }
}

