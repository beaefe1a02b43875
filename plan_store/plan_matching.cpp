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
    const QDate today = moment.date();
    if (row.time != TimeTexts::timeText(moment.time()))
        return false;

    if (row.kind == kCountdown || row.period == kOnce)
        return isDate(row.date, today);
    if (row.period == kWorkday)
        return isWorkday(today);
    if (row.period == kDaily)
        return true;
    if (row.period == kWeekly)
        return TimeTexts::weekdayNameOf(row.weekday) == TimeTexts::weekdayName(today);
    if (row.period == kMonthly)
        return row.date == TimeTexts::dayOfMonthText(today);
    return false;
}

bool canFallDueFrom(const PlanRecord& row, QDate day)
{
    if (!isOneOff(row))
        return true;
    const std::optional<QDate> date = TimeTexts::parseDate(row.date);
    return date && *date >= day;
}
