/*
 * Works out the tray's next-plan text from the table on update. It records when it did so, in UTC,
 * and when the text goes stale: the next midnight or the found plan's moment, whichever comes
 * first. isStale compares the clock against those two instants.
 */
#include "next_plan_watch.h"

#include "clock.h"
#include "plan_table.h"
#include "settings_file.h"

NextPlanWatch::NextPlanWatch(const PlanTable& table, const Clock& clock, std::function<WorkWeek()> workWeek)
    : m_table(table), m_clock(clock), m_workWeek(std::move(workWeek))
{
}

bool NextPlanWatch::update()
{
    static const QStringList kinds{PlanTexts::kReminder, PlanTexts::kCountdown, PlanTexts::kShutdown,
                                   PlanTexts::kLaunch};
    const QDateTime now = m_clock.now();
    m_updatedAt = now.toUTC();
    // 今天 and 明天 move on at midnight.
    m_staleAt = QDateTime(now.date().addDays(1), QTime(0, 0)).toUTC();
    QString text = NextRun::kNothingPlanned;
    m_known = false;
    try {
        const WorkWeek week = m_workWeek();
        m_planned = NextRun::firstPlanned(m_table, now, week.test(), kinds, NextRun::kLookAheadDays);
        if (m_planned) {
            m_staleAt = std::min(m_staleAt, m_planned->moment.toUTC());
            const std::optional<PlanRecord> row = m_table.find(m_planned->row.id);
            // The row is read again for the text; if it is gone, the copy from the search is used.
            text = NextRun::plannedText(row.value_or(m_planned->row), m_planned->moment, now, week);
        }
    } catch (const std::exception&) {
        // An unreadable table or config.ini: the text stays until they read again.
        return false;
    }
    m_known = true;
    if (text == m_text)
        return false;
    m_text = text;
    return true;
}

bool NextPlanWatch::isStale() const
{
    const QDateTime now = m_clock.now().toUTC();
    // A clock behind the last update, such as one set back an hour, also counts as stale.
    return !m_updatedAt.isValid() || now < m_updatedAt || now >= m_staleAt;
}
