#pragma once

#include "plan_timing.h"
#include "wall_clock_alarm.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>

class Balloon;
class Clock;

// Says a list of voice clips, by name, one after the other.
class ClipSpeaker
{
public:
    virtual ~ClipSpeaker() = default;
    // Abandons what is being said.
    virtual void speak(const QStringList& clips) = 0;
};

// The time announcement: at full, half or quarter hours as the mode and period say, by voice,
// by a balloon at the tray icon, or both; and the spoken time on request.
//
// The mode and period are the agent's in-memory copies of the settings. The timer sleeps until
// just after the next quarter hour the period announces (or the wall clock is set), and then
// examines the current second; a second it does not see is not announced later, and no second
// is announced twice. When the time is to be said, it wakes kSoundLeadSeconds earlier as well
// and says so by voiceAhead(). A running timer whose mode or period can announce nothing (the
// tray's "整点报时" switched off sets period 4) arms no alarm at all until that changes.
class TimeAnnouncer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAfterBoundaryMs = 20;
    static constexpr qint64 kSoundLeadSeconds = PlanTiming::kSoundLeadSeconds;
    static inline const QString kModeOff = QStringLiteral("4");
    static inline const QString kBalloonTitle = QStringLiteral("整点报时");

    // trayIconVisible is asked before each balloon: none is shown while the icon is hidden.
    TimeAnnouncer(const Clock& clock, ClipSpeaker& speaker, Balloon& balloon,
                  std::function<bool()> trayIconVisible, QObject* parent = nullptr);

    // "1" voice and balloon, "2" voice, "3" balloon, "4" off; any other text announces nothing.
    void setMode(const QString& mode);
    QString mode() const { return m_mode; }
    // 1 full hours, 2 full and half hours, 3 quarter hours; anything else matches no time.
    void setPeriod(int period);
    int period() const { return m_period; }
    // Seconds since the machine started; the boot clock unless a test replaces it.
    void setUptime(std::function<qint64()> uptimeSeconds) { m_uptime = std::move(uptimeSeconds); }

    // Takes both settings, then runs the timer unless the mode is off. True when it runs.
    bool applySettings(const QString& mode, int period);
    void start();
    void stop();
    // Plans the next wake-up afresh, as after a change of the time zone.
    void replan();
    bool isActive() const { return m_running; }

    // The timer's wake-up: plans the next one, then ticks.
    void wake();
    // One tick of the timer: announces the current second if it is due.
    void tick();
    // When the timer wakes next; invalid while it is stopped or has nothing to announce.
    QDateTime nextWake() const { return m_alarm.isActive() ? m_nextWake : QDateTime(); }
    // Says the current time, abandoning a sequence still being said.
    void speakTime();

    static QStringList clipsFor(QTime time);
    static QString hourWord(int hour);
    static QString uptimeText(qint64 seconds);
    // The balloon of a due moment; period 1 says the full hour, the others its minute.
    static QString balloonText(QTime time, int period, qint64 uptimeSeconds);
    // Whether the period announces at that time of day.
    static bool isDue(QTime time, int period);

signals:
    // The time will be said in a few seconds: time to get the voice ready.
    void voiceAhead();

private:
    void scheduleNextTick();
    bool speaks() const;
    bool canAnnounce() const;

    const Clock& m_clock;
    ClipSpeaker& m_speaker;
    Balloon& m_balloon;
    std::function<bool()> m_trayIconVisible;
    std::function<qint64()> m_uptime;
    QString m_mode = QStringLiteral("3");
    int m_period = 1;
    bool m_running = false;
    WallClockAlarm m_alarm;
    QDateTime m_nextWake;
    bool m_wakingAhead = false;
    QDateTime m_lastAnnounced;
};
