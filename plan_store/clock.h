#pragma once

#include <QDateTime>

#include <ctime>

// The one source of the current moment. Logic takes a Clock so tests can run any date and time.
class Clock
{
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The local time of day, for what shows the time every second: the system clock's answer
    // leaves out the reload of the time zone that now() does each time.
    virtual QTime timeOfDay() const { return now().time(); }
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
    // localtime_r keeps to the zone last loaded; every now() reloads it (a stat of
    // /etc/localtime), so the next call of now() brings a new zone in.
    QTime timeOfDay() const override
    {
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        tm local{};
        localtime_r(&wall.tv_sec, &local);
        return QTime(local.tm_hour, local.tm_min, qMin(local.tm_sec, 59), int(wall.tv_nsec / 1'000'000));
    }
};
