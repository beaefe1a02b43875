#include "plan_matching.h"

#include "time_texts.h"

using namespace PlanTexts;

namespace {

// Dates are compared as dates: a table carried over from another machine may write 2011/4/3.
bool isDate(const QString& stored, QDate day)
{
    return TimeTexts::parseDate(stored) == day;
}

} // namespace

bool isDue(const PlanRecord& row, const QDateTime& moment, const WorkdayTest& isWorkday)
{
    return row.time == TimeTexts::timeText(moment.time()) && canFallDueOn(row, moment.date(), isWorkday);
}

bool canFallDueOn(const PlanRecord& row, QDate day, const WorkdayTest& isWorkday)
{
    if (row.kind == kCountdown || row.period == kOnce)
        return isDate(row.date, day);
    if (row.period == kWorkday)
        return isWorkday(day);
    if (row.period == kDaily)
        return true;
    if (row.period == kWeekly)
        return TimeTexts::weekdayNameOf(row.weekday) == TimeTexts::weekdayName(day);
    if (row.period == kMonthly)
        return row.date == TimeTexts::dayOfMonthText(day);
    return false;
}
