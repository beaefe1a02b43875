#pragma once

#include "plan_matching.h"

#include <QDate>

#include <bitset>

class PlanTable;

// Which seconds are worth waking for: those of the day that the time of some row that can fall
// due today names, and yesterday's, which the catch-up may reach back to over midnight.
class WakeSeconds
{
public:
    // Reads the rows that can fall due today or yesterday. When the table or the work days
    // cannot be read, every second counts until the next refresh succeeds.
    void refresh(const PlanTable& table, QDate today, const WorkdayTest& workday);
    // Forgets what was found: every second counts until the next refresh.
    void invalidate() { m_day = {}; }
    // The date the seconds were found for; invalid while every second counts.
    QDate day() const { return m_day; }
    bool inUse(qint64 wallSecond) const;
    // The first second from `from` on that is in use, or `latest` when none before it is.
    qint64 nextInUse(qint64 from, qint64 latest) const;

private:
    using DaySeconds = std::bitset<86400>;
    DaySeconds m_today;
    DaySeconds m_yesterday;
    QDate m_day;
};
