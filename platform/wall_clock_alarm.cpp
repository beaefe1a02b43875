/*
 * Wraps a realtime timerfd watched by a socket notifier: start arms it at an absolute moment,
 * onReadable drains it and emits timeout, stop disarms it.
 */
#include "wall_clock_alarm.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {
// Benchmarks count the agent's timed wake-ups from its standard error; set, each one is told.
const bool kReportWakeUps = qEnvironmentVariableIsSet("YUESHI_COUNT_WAKEUPS");
} // namespace

WallClockAlarm::WallClockAlarm(QObject* parent) : Alarm(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // Throws rather than build an alarm without a descriptor.
    if (m_fd < 0)
        throw std::runtime_error("timerfd_create failed");
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WallClockAlarm::onReadable);
}

WallClockAlarm::~WallClockAlarm()
{
    delete m_notifier;
    ::close(m_fd);
}

void WallClockAlarm::start(qint64 delayMs)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Negative delays count as 0, and the extra millisecond covers the sub-millisecond part of now
    // that the division drops. Example: now 100 s and 250 000 000 ns is 100 250 ms; a 500 ms delay
    // gives 100 751 ms, or 100 s and 751 000 000 ns.
    const qint64 ms = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + qMax<qint64>(delayMs, 0) + 1;
    itimerspec due{};
    due.it_value.tv_sec = ms / 1000;
    due.it_value.tv_nsec = (ms % 1000) * 1000000;
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr);
    m_active = true;
}

void WallClockAlarm::stop()
{
    const itimerspec disarm{};
    ::timerfd_settime(m_fd, 0, &disarm, nullptr);
    m_active = false;
}

void WallClockAlarm::onReadable()
{
    std::uint64_t expirations = 0;
    // Reading clears the readiness, so the notifier does not report the same firing again.
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    // ECANCELED: the wall clock was set, and the timer has to be set again.
    if (got < 0 && errno != ECANCELED)
        return;
    // Any other read failure, such as EAGAIN with nothing due, leaves the alarm armed and emits
    // nothing.
    m_active = false;
    if (kReportWakeUps) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const QByteArray name = objectName().isEmpty() ? QByteArrayLiteral("unnamed") : objectName().toUtf8();
        std::fprintf(stderr, "wake-up %s %lld.%03ld\n", name.constData(), static_cast<long long>(now.tv_sec),
                     now.tv_nsec / 1000000);
    }
    emit timeout();
}
