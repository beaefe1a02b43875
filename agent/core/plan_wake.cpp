/*
 * Sets the computer's wake-up through the SleepWaker to the next due reminder, countdown or launch
 * row within kLookAheadDays, or clears it. update() finds the moment and the time by which it must
 * be found again (m_staleAt); updateIfStale() calls it only once that time has passed or the clock
 * went back. The moment is held as Unix seconds in m_wakesAt, so the waker is touched only when
 * that number changes, and wokeForPlan() measures the clock against it after a resume.
 */
#include "plan_wake.h"

#include "clock.h"
#include "next_run.h"
#include "plan_table.h"
#include "plan_timing.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "sleep_waker.h"

PlanWake::PlanWake(const PlanTable& table, const SettingsFile& settings, const Clock& clock, SleepWaker& waker,
                   std::function<WorkdayTest()> workdays)
    : m_table(table), m_settings(settings), m_clock(clock), m_waker(waker), m_workdays(std::move(workdays))
{
}

void PlanWake::update(const std::optional<NextRun::Planned>* first)
{
    const QDateTime now = m_clock.now();
    m_updatedAt = now.toUTC();
    // The next local midnight: the days looked ahead move on.
    m_staleAt = QDateTime(now.date().addDays(1), QTime(0, 0)).toUTC();
    // The moment stays empty while WakeFromSleep is off, which clears the wake-up below.
    std::optional<QDateTime> moment;
    try {
        if (m_settings.readFlag(SettingKeys::kWakeFromSleep))
            moment = nextMoment(now, first);
    } catch (const std::exception&) {
        // An unreadable table or config.ini: the wake-up set before stays until they read again.
        return;
    }
    if (moment) {
        const qint64 ahead = now.secsTo(*moment);
        const std::optional<qint64> reach = m_waker.reachSeconds();
        // Example: a waker that reaches one day and a moment three days off give no wake-up now,
        // and a fresh update falls due two days from now.
        if (reach && ahead > *reach) {
            // Set once it comes within reach, at a wake-up of the scheduler (at least hourly).
            m_staleAt = qMin(m_staleAt, moment->addSecs(-*reach).toUTC());
            moment.reset();
        } else {
            m_staleAt = qMin(m_staleAt, moment->toUTC());
        }
    }
    const std::optional<qint64> instant = moment ? std::optional(moment->toSecsSinceEpoch()) : std::nullopt;
    if (instant == m_wakesAt)
        return;
    m_wakesAt = instant;
    if (instant)
        m_waker.wakeAt(*instant);
    else
        m_waker.clear();
}

void PlanWake::updateIfStale(const std::optional<NextRun::Planned>* first)
{
    const QDateTime now = m_clock.now().toUTC();
    // Runs when there was no update yet, when the clock reads earlier than the last update (set
    // back), or when the stale time has been reached.
    if (!m_updatedAt.isValid() || now < m_updatedAt || now >= m_staleAt)
        update(first);
}

bool PlanWake::wokeForPlan() const
{
    if (!m_wakesAt)
        return false;
    const qint64 since = m_clock.now().toSecsSinceEpoch() - *m_wakesAt;
    return since >= 0 && since <= PlanTiming::kMaxCatchUpSeconds;
}

std::optional<QDateTime> PlanWake::nextMoment(const QDateTime& now, const std::optional<NextRun::Planned>* first) const
{
    if (first) {
        if (!*first)
            return std::nullopt; // nothing of any kind ahead
        // A shutdown found first says nothing of later rows of the other kinds, so the table is
        // walked for those kinds alone.
        if ((*first)->row.kind != PlanTexts::kShutdown)
            return now.date().daysTo((*first)->moment.date()) <= kLookAheadDays ? std::optional((*first)->moment)
                                                                                 : std::nullopt;
    }
    static const QStringList kinds{PlanTexts::kReminder, PlanTexts::kCountdown, PlanTexts::kLaunch};
    const std::optional<NextRun::Planned> planned =
        NextRun::firstPlanned(m_table, now, m_workdays(), kinds, kLookAheadDays);
    return planned ? std::optional(planned->moment) : std::nullopt;
}
