#pragma once

#include <QDateTime>

#include <ctime>

// The one source of the current moment. Logic takes a Clock so tests can run any date and time.
class Clock
{
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from an arbitrary origin that only ever run forward: a clock set by the
    // user or by a time sync does not move them. For measuring spans. The boot clock, since
    // the monotonic one stands still while the machine sleeps.
    virtual qint64 steadyMs() const
    {
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
};

class SystemClock final : public Clock
{
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
