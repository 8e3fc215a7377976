/*
 * Scoped acquire and release of a recursive mutex, telling ThreadSanitizer of each one when the
 * build runs under it.
 */
#include "records/ThLockHolder.h"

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

TThLockHolder::TThLockHolder(QRecursiveMutex& mutex) : FMutex(mutex)
{
#ifdef TALLYPORT_TSAN_LOCKS
    // The pre and post hooks bracket the real lock, marked re-entrant so nested holds by one
    // thread are not reported.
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
