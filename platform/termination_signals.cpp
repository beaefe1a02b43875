/*
 * Uses a self-pipe: the handler writes the signal number as one byte into a non-blocking pipe, and
 * a socket notifier on the read end turns each byte into received() in the event loop.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe, for the handler: a handler may only do async-signal-safe things.
volatile sig_atomic_t g_writeEnd = -1;

void onSignal(int number)
{
    // Restored afterwards so the interrupted code never sees an errno changed by the write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_writeEnd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Without a pipe no handler is installed and the signals keep their default handling.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (m_pipe[0] < 0)
        return;
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    g_writeEnd = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    // Reads until the non-blocking pipe is empty, so several signals in a burst each give one
    // received().
    while (::read(m_pipe[0], &byte, 1) == 1)
        emit received(byte);
}
