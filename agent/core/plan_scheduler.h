#pragma once

#include "plan_matching.h"
#include "plan_record.h"
#include "plan_timing.h"

#include "alarm.h"
#include "due_queue.h"
#include "examined_seconds.h"
#include "ring_log.h"
#include "wake_seconds.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <memory>
#include <optional>

class Clock;
class HolidayCalendar;
class PlanActions;
class PlanTable;
class SettingsFile;

// Fires the plans of the table to the second. Each plan kind has a scan that is either armed
// (its timer runs) or not; one wall-clock alarm drives every armed scan, woken just after the
// boundary of the next second that holds a row (WakeSeconds; and kSoundLeadSeconds before it
// when a row due there has a sound), so nothing runs while nothing can be due. A tick examines
// every local second since the last one examined (ExaminedSeconds), so a late tick catches up.
// Seconds are counted on the local wall clock: a row fires at most once for one local date and
// time, even when the clock is set back or daylight saving repeats an hour, and across runs
// (rememberCarriedOut). The rows due in a
// second are queued and carried out by the DueQueue.
class PlanScheduler : public QObject
{
    Q_OBJECT
public:
    // After a longer gap (a suspend, the clock set forward) only its last seconds are examined.
    static constexpr qint64 kMaxCatchUpSeconds = PlanTiming::kMaxCatchUpSeconds;
    static constexpr int kAfterBoundaryMs = 3;
    // The longest sleep: at least once an hour the next wake-up is planned afresh.
    static constexpr qint64 kMaxSleepSeconds = 3600;
    // How long a firing is remembered against a clock set back.
    static constexpr qint64 kFiredMemorySeconds = DueQueue::kFiredMemorySeconds;
    static constexpr qint64 kSoundLeadSeconds = PlanTiming::kSoundLeadSeconds;

    // Without an alarm, the program's WallClockAlarm.
    PlanScheduler(PlanTable& table, const SettingsFile& settings, const Clock& clock,
                  PlanActions& actions, std::unique_ptr<Alarm> alarm = nullptr, QObject* parent = nullptr);

    // The dates that decide work days before the weekday keys; held by the caller, which may
    // refill it at any time. None: the weekday keys alone.
    void setHolidayCalendar(const HolidayCalendar* calendar) { m_holidays = calendar; }

    // Arms the scan of every kind that has a row; never disarms one.
    void armPlanTimers();
    // The work days changed (the settings, the holiday calendar): finds again which rows can
    // fall due today.
    void replan();
    // At start: arms as armPlanTimers() does, but the scans go on from the moment an earlier run
    // had examined up to, so that its first tick finds what fell due while no agent ran.
    void armPlanTimersFrom(const QDateTime& examinedThrough);
    // Rows an earlier run took up (its RingLog): not carried out again for the same second.
    void rememberCarriedOut(const QList<RingLog::Entry>& carried);
    // Whether the row was taken up at that local second (read as if it were UTC), by this run
    // or an earlier one, within kFiredMemorySeconds.
    bool carriedOut(qint64 rowId, qint64 wallSecond) const;
    void arm(PlanKind kind);
    bool isArmed(PlanKind kind) const;

    // Examines the seconds that have passed since the last tick.
    void tick();
    // The agent ends: nothing fires any more, not even rows found due and not yet carried out,
    // which stay in the table.
    void stop();
    // When the scheduler wakes up next; invalid while nothing is armed.
    QDateTime nextWake() const { return m_nextWake; }
    // The local moment up to which every second has been examined or held nothing to examine;
    // behind the clock while a wake-up is overdue (the system slept, the clock jumped).
    QDateTime examinedThrough() const;
    // Whether a work-day plan counts on a date, as the scans decide it.
    WorkdayTest workdayTest() const;

signals:
    // A scan could not read the table; reported once until a scan succeeds again. The second
    // that failed is examined again by the next tick.
    void scanFailed(const QString& message);
    // A due row could not be carried out as stored (a shutdown delay that is no number).
    void planRefused(const QString& message);
    // A reminder, countdown or shutdown row falls due within kSoundLeadSeconds (or at once,
    // when it was saved later than that): time to get its sound ready.
    void soundAhead();
    // The local seconds after `after` up to `through` went by unexamined, further back than the
    // catch-up reaches (the system slept, the clock jumped, no agent ran): nothing due in them
    // is carried out.
    void secondsMissed(const QDateTime& after, const QDateTime& through);
    // A tick carried out at least one row.
    void plansFired();
    // A tick begins: the scheduler woke (at least hourly while a scan is armed).
    void woke();
    // A due row is taken up now: carried out, or refused (planRefused).
    void takingUp(const PlanRecord& row, const QDateTime& due);

private:
    void armKind(PlanKind kind);
    void armKinds(const QSet<QString>& present);
    void disarm(PlanKind kind);
    void refreshWakeSeconds();
    // Queues the rows due in that second; the queue carries them out.
    void examineSecond(qint64 second);
    void noteFailure(const QString& failure);
    // A one-off row of that kind fired and was deleted: its kind's scan goes on exactly when
    // rows of it remain.
    void oneOffRemoved(PlanKind kind);
    enum class LookAhead { No, Yes };
    void scheduleNextTick(LookAhead lookAhead = LookAhead::Yes);
    // Whether a row with a sound is due in that second; keeps the rows read for its scan.
    bool soundsAt(qint64 second);
    bool anyArmed() const;
    qint64 nowSecond() const;

    PlanTable& m_table;
    const SettingsFile& m_settings;
    const Clock& m_clock;
    const HolidayCalendar* m_holidays = nullptr;

    std::unique_ptr<Alarm> m_alarm;
    WakeSeconds m_wakeSeconds;
    ExaminedSeconds m_examined;
    DueQueue m_queue;
    QDateTime m_nextWake;
    // The next second holding rows, whether one of them sounds, and whether that was said.
    enum class SoundAhead { None, Pending, Said };
    std::optional<qint64> m_lookedAhead;
    SoundAhead m_soundAhead = SoundAhead::None;
    bool m_lookAheadStale = false;
    std::optional<QList<PlanRecord>> m_rowsAhead;
    std::optional<qint64> m_secondInScan;
    quint64 m_tickGeneration = 0;
    QString m_lastFailure;
    // Per kind: the second after which its scan examines (empty while not armed).
    std::array<std::optional<qint64>, std::size(kAllPlanKinds)> m_armedAfter;
    // While arming from an earlier run's moment: the second the scans go on after.
    std::optional<qint64> m_resumeAfter;
    bool m_catchUpQueued = false;
    bool m_stopped = false;
};
