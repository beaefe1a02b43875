/*
 * Decides when a stored plan row falls due. canFallDueOn judges a date by the row's period, and
 * isDue adds an exact match of the time text. nextDueMoment walks forward day by day, applying
 * canFallDueOn, until it finds a due moment after a given one.
 */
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

std::optional<QDateTime> nextDueMoment(const PlanRecord& row, const QDateTime& after,
                                       const WorkdayTest& isWorkday, int maxDays)
{
    // Only the time text as the clock writes it ever matches.
    const std::optional<QTime> time = TimeTexts::parseTime(row.time);
    // A time that reads but formats back to different text is refused, because isDue compares
    // texts and would never match it.
    if (!time || TimeTexts::timeText(*time) != row.time)
        return std::nullopt;
    // Both sides carry UTC so they compare by their date and time fields alone, with no zone shift
    // between them.
    const QDateTime afterFields(after.date(), after.time(), Qt::UTC);
    const QDate last = after.date().addDays(maxDays);
    const auto dueOn = [&](QDate day) -> std::optional<QDateTime> {
        // For example, with after at 10:00 and a row at 9:00, after's own date is rejected here
        // and the next date is tried.
        if (QDateTime(day, *time, Qt::UTC) <= afterFields || day > last || !canFallDueOn(row, day, isWorkday))
            return std::nullopt;
        return QDateTime(day, *time);
    };
    if (row.kind == kCountdown || row.period == kOnce) {
        const std::optional<QDate> day = TimeTexts::parseDate(row.date);
        return day ? dueOn(*day) : std::nullopt;
    }
    for (QDate day = after.date(); day <= last; day = day.addDays(1)) {
        if (const std::optional<QDateTime> moment = dueOn(day))
            return moment;
    }
    return std::nullopt;
}
