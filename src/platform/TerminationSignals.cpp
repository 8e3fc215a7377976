#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The socket pair: the handler writes into [0], the notifier reads [1].
int g_fds[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signalNumber)
{
    // Only async-signal-safe work here: one byte into a non-blocking socket. A full socket
    // already holds a request, so a lost byte loses nothing.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

struct TTerminationSignals::Previous
{
    int signalNumber;
    struct sigaction action;
};

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    // One object per process: a second one stays inactive.
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    FNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPending);

    FActive = true;
    for (int signalNumber : kSignals) {
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        Previous previous{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &previous.action) == 0)
            FPrevious.push_back(previous);
        else
            FActive = false;
    }
}

TTerminationSignals::~TTerminationSignals()
{
    for (const Previous& p : FPrevious)
        ::sigaction(p.signalNumber, &p.action, nullptr);
    if (FNotifier) { // this object made the socket pair
        delete FNotifier;
        ::close(g_fds[0]);
        ::close(g_fds[1]);
        g_fds[0] = g_fds[1] = -1;
    }
}

void TTerminationSignals::ReadPending()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_fds[1], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT Requested(bytes[i]);
    }
}
