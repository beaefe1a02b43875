#include "next_plan_watch.h"

#include "clock.h"
#include "plan_table.h"
#include "settings_file.h"

NextPlanWatch::NextPlanWatch(const PlanTable& table, const Clock& clock, std::function<NextRun::Days()> days)
    : m_table(table), m_clock(clock), m_days(std::move(days))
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
    try {
        const NextRun::Days days = m_days();
        if (const auto planned = NextRun::firstPlanned(m_table, now, days.isWorkday, kinds, NextRun::kLookAheadDays)) {
            m_staleAt = std::min(m_staleAt, planned->moment.toUTC());
            const std::optional<PlanRecord> row = m_table.find(planned->row.id);
            text = NextRun::plannedText(row.value_or(planned->row), planned->moment, now, days);
        }
    } catch (const std::exception&) {
        // An unreadable table or config.ini: the text stays until they read again.
        return false;
    }
    if (text == m_text)
        return false;
    m_text = text;
    return true;
}

bool NextPlanWatch::updateIfStale()
{
    const QDateTime now = m_clock.now().toUTC();
    if (!m_updatedAt.isValid() || now < m_updatedAt || now >= m_staleAt)
        return update();
    return false;
}
