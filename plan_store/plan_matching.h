#pragma once

#include "plan_record.h"

#include <QDateTime>

#include <functional>
#include <optional>

// Whether a work-day plan counts on that date (Workdays::isWorkday).
using WorkdayTest = std::function<bool(QDate day)>;

// Whether the row is due in the second of moment: its stored texts equal, to the character,
// the texts made from that moment. The work-day test is asked only when the time matches.
bool isDue(const PlanRecord& row, const QDateTime& moment, const WorkdayTest& isWorkday);

// Whether the row falls due at its time on DAY: a daily row always; a weekly row on its weekday;
// a monthly row on its day of the month (a 31号 row never in a shorter month); a 工作日 row on
// a work day (asked only for such rows); a one-off row or a countdown on its date.
bool canFallDueOn(const PlanRecord& row, QDate day, const WorkdayTest& isWorkday);

// The first local moment after `after`, at most maxDays days on, at which the row is due by
// isDue(); none when it never is in that span (a one-off row gone by, a time text that matches
// no moment). Moments are compared by their local date and time.
std::optional<QDateTime> nextDueMoment(const PlanRecord& row, const QDateTime& after,
                                       const WorkdayTest& isWorkday, int maxDays);
