#pragma once

#include <QRecursiveMutex>

// Holds one of the recorder's re-entrant locks for a scope. QRecursiveMutex is compiled into
// Qt without ThreadSanitizer's instrumentation, so under the sanitizer this also tells it
// about every acquire and release; otherwise it is a plain scoped lock.
class TThLockHolder
{
public:
    explicit TThLockHolder(QRecursiveMutex& mutex);
    ~TThLockHolder();
    TThLockHolder(const TThLockHolder&) = delete;
    TThLockHolder& operator=(const TThLockHolder&) = delete;

private:
    QRecursiveMutex& FMutex;
};
