#include "ThMailClients.h"

#if defined(__SANITIZE_THREAD__)
#define TALLYPORT_TSAN_LOCKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALLYPORT_TSAN_LOCKS 1
#endif
#endif

#ifdef TALLYPORT_TSAN_LOCKS
#include <sanitizer/tsan_interface.h>
#endif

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

TThLockHolder::TThLockHolder(QRecursiveMutex& mutex) : FMutex(mutex)
{
#ifdef TALLYPORT_TSAN_LOCKS
    __tsan_mutex_pre_lock(&FMutex, __tsan_mutex_write_reentrant);
    FMutex.lock();
    __tsan_mutex_post_lock(&FMutex, __tsan_mutex_write_reentrant, 0);
#else
    FMutex.lock();
#endif
}

TThLockHolder::~TThLockHolder()
{
#ifdef TALLYPORT_TSAN_LOCKS
    __tsan_mutex_pre_unlock(&FMutex, 0);
    FMutex.unlock();
    __tsan_mutex_post_unlock(&FMutex, 0);
#else
    FMutex.unlock();
#endif
}
