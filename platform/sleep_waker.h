#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Wakes a suspended computer at a moment of the wall clock. One moment at a time: a new one
// replaces the last.
class SleepWaker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // How far ahead of now a moment may lie; none: any distance.
    virtual std::optional<qint64> reachSeconds() const = 0;
    // Unix time.
    virtual void wakeAt(qint64 unixSeconds) = 0;
    virtual void clear() = 0;

signals:
    // The system would not set the wake-up; said once for each reason.
    void refused(const QString& why);
};

// What this computer allows, as the settings page says it.
enum class WakeAbility { CanWake, NeedsHelper, NoClock };

namespace SleepWaking {

inline const QString kRtcClassFolder = QStringLiteral("/sys/class/rtc");

// Whether this process may arm a timer that wakes the computer (CAP_WAKE_ALARM).
bool mayArmWakeTimer();
// Whether a real-time clock with a wake alarm is there (rtcN/wakealarm in that folder).
bool hasWakeClock(const QString& rtcClassFolder = kRtcClassFolder);
// What this computer allows, found without blocking: `found` runs in `context`'s thread, at
// once or when the system bus has said whether the helper can be started (installed with the
// package) or runs.
void findAbility(const QString& rtcClassFolder, QObject* context, std::function<void(WakeAbility)> found);
QString abilityText(WakeAbility ability);

} // namespace SleepWaking

// The system's: a timerfd on CLOCK_REALTIME_ALARM where this process may arm one, otherwise the
// privileged helper on the system bus, asked only when the moment changes. The timer is never
// read: when it fires the agent's own alarm fires in the same second, so it costs no wake-up of
// its own while the computer is awake. Cleared, it is closed: the kernel goes on showing a
// disarmed alarm timer's old moment.
class SystemSleepWaker : public SleepWaker
{
    Q_OBJECT
public:
    explicit SystemSleepWaker(QObject* parent = nullptr);
    ~SystemSleepWaker() override;

    // Whether the own timer is used, rather than the helper.
    bool ownTimer() const { return m_ownTimer; }
    std::optional<qint64> reachSeconds() const override;
    void wakeAt(qint64 unixSeconds) override;
    void clear() override;

private:
    static constexpr int kClearAtEndMs = 1000;

    void askHelper(const QString& method, std::optional<qint64> unixSeconds);
    void refuse(const QString& why);

    void closeTimer();

    bool m_ownTimer = false;
    // Open while set.
    int m_fd = -1;
    // What the helper was last asked for (0: cleared); none before the first call.
    std::optional<qint64> m_helperMoment;
    QString m_lastRefusal;
};
