#pragma once

#include "rtc_wake_alarm.h"
#include "wake_alarm_bus.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>

#include <functional>


// org.yueshi.WakeAlarm1 on the system bus: sets or clears the RTC's wake alarm for callers that
// polkit allows the action org.yueshi.wakealarm.set, without asking anyone (the caller runs in
// the background). Every answer is a delayed reply: the service waits on nobody, and is idle once
// no call is in progress for the idle time.
class WakeAlarmService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.yueshi.WakeAlarm1")

  public:
    WakeAlarmService(const RtcWakeAlarm& alarm, int idleMs, QObject* parent = nullptr);

    // polkit's answer is awaited this long at most; no answer is a refusal.
    static constexpr int kAuthorityWaitMs = 20000;

  public slots:
    // Wakes the computer at `unixTime` (seconds since 1970 UTC), in the coming day.
    Q_SCRIPTABLE void Set(qulonglong unixTime);
    Q_SCRIPTABLE void Clear();

  signals:
    // No call in progress for the idle time.
    void idle();

  private:
    // Answers the current call once polkit has decided; `write` runs only for an authorised
    // caller and makes the answer to `call`: its reply, or the error that kept it from writing.
    void authorise(std::function<QDBusMessage(const QDBusMessage& call)> write);
    void finished();

    RtcWakeAlarm m_alarm;
    QTimer m_idle;
    int m_inProgress = 0;
};
