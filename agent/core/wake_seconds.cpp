/*
 * Keeps, for one date, a bitset of the seconds of that day and of the day before on which some
 * plan row can fall due, and answers whether a wall-clock second is one of them. refresh() fills
 * both sets from the plan table; inUse() and nextInUse() read them.
 */
#include "wake_seconds.h"

#include "plan_table.h"
#include "time_texts.h"
#include "wall_seconds.h"

void WakeSeconds::refresh(const PlanTable& table, QDate today, const WorkdayTest& workday)
{
    const QDate yesterday = today.addDays(-1);
    DaySeconds inUseToday;
    DaySeconds inUseYesterday;
    try {
        // Each date's work-day answer is asked once; the lambda below only ever serves today and
        // yesterday.
        const bool workToday = workday(today);
        const bool workYesterday = workday(yesterday);
        const auto knownWorkday = [&](QDate day) { return day == today ? workToday : workYesterday; };
        table.forEachTimingOn({today, yesterday}, workToday || workYesterday, [&](const PlanRecord& row) {
            const std::optional<QTime> time = TimeTexts::parseTime(row.time);
            if (!time)
                return;
            const std::size_t second = static_cast<std::size_t>(time->msecsSinceStartOfDay() / 1000);
            if (canFallDueOn(row, today, knownWorkday))
                inUseToday.set(second);
            if (canFallDueOn(row, yesterday, knownWorkday))
                inUseYesterday.set(second);
        });
        m_day = today;
    } catch (const std::exception&) {
        // The table or config.ini unreadable for now: every second is worth a scan, and the
        // scans report the failure and try again.
        m_day = {};
    }
    // Bits set before an exception are kept too; inUse() ignores them while m_day is invalid.
    m_today = inUseToday;
    m_yesterday = inUseYesterday;
}

bool WakeSeconds::inUse(qint64 wallSecond) const
{
    if (!m_day.isValid())
        return true;
    // Floor division, so seconds before 1970 fall on the right day: -1 gives day -1 and second
    // 86399 of it.
    const qint64 dayNumber = wallSecond >= 0 ? wallSecond / WallSeconds::kPerDay
                                             : (wallSecond + 1) / WallSeconds::kPerDay - 1;
    const std::size_t ofDay = static_cast<std::size_t>(wallSecond - dayNumber * WallSeconds::kPerDay);
    const QDate day = QDate(1970, 1, 1).addDays(dayNumber);
    if (day == m_day)
        return m_today.test(ofDay);
    if (day == m_day.addDays(-1))
        return m_yesterday.test(ofDay);
    // Another date: until the seconds are found for it, every second is examined.
    return true;
}

qint64 WakeSeconds::nextInUse(qint64 from, qint64 latest) const
{
    qint64 next = from;
    // Steps one second at a time; returns latest when no second before it is in use.
    while (next < latest && !inUse(next))
        ++next;
    return next;
}
