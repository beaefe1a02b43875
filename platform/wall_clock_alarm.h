#pragma once

#include "alarm.h"

class QSocketNotifier;

// A single-shot alarm on the wall clock that costs nothing while it waits: the kernel wakes
// the program at the moment, or at once when someone sets the wall clock meanwhile (a timerfd
// with TFD_TIMER_CANCEL_ON_SET), so a sleeper never misses a clock change. With the environment
// variable YUESHI_COUNT_WAKEUPS set, each firing writes "wake-up NAME SECONDS" to standard error,
// NAME being the object name ("unnamed" when it has none) and SECONDS the Unix time.
class WallClockAlarm : public Alarm
{
    Q_OBJECT
public:
    explicit WallClockAlarm(QObject* parent = nullptr);
    ~WallClockAlarm() override;

    // Fires that many milliseconds from now on the wall clock; replaces any earlier moment.
    // Relative, so that callers keep to their own (injectable) clock.
    void start(qint64 delayMs) override;
    void stop() override;
    bool isActive() const override { return m_active; }

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
};
