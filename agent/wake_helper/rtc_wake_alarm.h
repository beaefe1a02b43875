#pragma once

#include "wake_alarm_bus.h"

#include <QString>
#include <QtGlobal>

// The real-time clock's wake alarm, as the kernel offers it in sysfs: the one file this helper
// writes. It takes a moment and nothing else; where the file is comes from the helper's own
// command line, never from a caller.
class RtcWakeAlarm
{
  public:
    static constexpr qint64 kMaxAheadSeconds = WakeAlarmBus::kMaxAheadSeconds;

    explicit RtcWakeAlarm(const QString& rtcFolder = QStringLiteral("/sys/class/rtc"));

    // Whether an alarm at `unixTime` may be set at `now`: later than now, at most a day ahead.
    static bool inRange(quint64 unixTime, qint64 now);

    // Each returns why the kernel did not take it (errno's text), empty once written.
    // An alarm is cleared first: the kernel refuses a new one while one is set.
    [[nodiscard]] QString set(quint64 unixTime) const;
    [[nodiscard]] QString clear() const;

    QString path() const { return m_path; }

  private:
    QString write(const QByteArray& text) const;

    QString m_path;
};
