/*
 * Converts plan rows to and from iCalendar text through libical. Export turns each reminder or
 * countdown into a VEVENT with a floating DTSTART, an RRULE built from its period, EXDATE and
 * RDATE from the holiday calendar for workday rows, private X- properties for kind, period and
 * music, and a display alarm at the start. Import checks the data's head and nesting, parses it,
 * and walks the VEVENTs of its VCALENDAR (or of each VCALENDAR under an XROOT) up to kMaxEvents.
 * Each event becomes a repeating row when its rule or its own period mark matches a program period
 * exactly, otherwise a one-off row at its next occurrence after setup.now, or a refusal with a
 * reason. One deadline timer limits rule stepping across the whole file, and readInBackground runs
 * the file read on the global thread pool.
 */
#include "plan_calendar.h"

#include "next_run.h"
#include "plan_matching.h"
#include "time_texts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace PlanTexts;

namespace {

// Deleter for Component, so a calendar built or parsed here is freed with all the components
// libical keeps beneath it when the owner leaves scope.
struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Deleter for the recurrence iterators in nextOccurrence, so every early return from its loop
// frees the iterator.
struct IteratorFree
{
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

// Written on export and read back on import; xValue compares names without regard to case, so a
// file that changed their case still matches.
const QString kKindProperty = QStringLiteral("X-YUESHI-KIND");
const QString kPeriodProperty = QStringLiteral("X-YUESHI-PERIOD");
const QString kMusicProperty = QStringLiteral("X-YUESHI-MUSIC");

// RFC 5545 weekday codes, Monday first as Qt counts.
const char* const kDayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Qt's day of the week (1 Monday … 7 Sunday) of libical's (1 Sunday … 7 Saturday).
int qtDayOf(int icalDay)
{
    // Example: libical's 1 (Sunday) gives Qt's 7, and its 2 (Monday) gives Qt's 1.
    return icalDay == 1 ? 7 : icalDay - 1;
}

// The day of the week a stored weekday text ("一") names, 0 for none.
int dayOfWeekOf(const QString& weekdayChar)
{
    // weekdayChars holds Sunday at index 0, as weekdayCharOf's dayOfWeek % 7 shows, so index 0
    // becomes 7 and indices 1–6 stay as they are; an unknown text gives -1 and so 0.
    const int index = int(TimeTexts::weekdayChars().indexOf(weekdayChar));
    return index < 0 ? 0 : (index == 0 ? 7 : index);
}

QString weekdayCharOf(int dayOfWeek)
{
    // Qt's 7 (Sunday) becomes index 0 through % 7; days 1–6 index directly.
    return TimeTexts::weekdayChars().value(dayOfWeek % 7);
}

// "31号" → 31; 0 when the text names no day of a month.
int monthDayOf(const QString& text)
{
    // One or two digits followed by 号 and nothing else, so "5 号" does not match; the range check
    // below also drops "0号" and "32号".
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})号$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const int day = match.hasMatch() ? match.captured(1).toInt() : 0;
    return day >= 1 && day <= 31 ? day : 0;
}

// Starting from the null time leaves no zone and is_date false, so libical writes the value with
// neither TZID nor a trailing Z, as a floating time.
icaltimetype floating(const QDateTime& local)
{
    icaltimetype time = icaltime_null_time();
    time.year = local.date().year();
    time.month = local.date().month();
    time.day = local.date().day();
    time.hour = local.time().hour();
    time.minute = local.time().minute();
    time.second = local.time().second();
    return time;
}

void addText(icalcomponent* component, icalproperty* property)
{
    icalcomponent_add_property(component, property);
}

void addX(icalcomponent* component, const QString& name, const QString& value)
{
    // Both value and name go to libical as UTF-8, so Chinese content and file paths survive in the
    // written text.
    icalproperty* property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, name.toUtf8().constData());
    icalcomponent_add_property(component, property);
}

// The moment a row is written with: a one-off row's own, a repeating row's next due moment.
std::optional<QDateTime> startOf(const PlanRecord& row, const WorkWeek& week,
                                 const QDateTime& now)
{
    // Countdowns and one-off reminders keep a full date and time; if parseMoment fails, exportRows
    // counts the row as unreadable.
    if (row.kind == kCountdown || row.period == kOnce)
        return TimeTexts::parseMoment(row.date, row.time);
    const std::optional<QTime> time = TimeTexts::parseTime(row.time);
    if (!time)
        return std::nullopt;
    // Guards ruleOf: a weekly row with an unknown weekday would index kDayCodes at -1, and a
    // monthly row without a day would write BYMONTHDAY=0.
    if (row.period == kWeekly && dayOfWeekOf(row.weekday) == 0)
        return std::nullopt;
    if (row.period == kMonthly && monthDayOf(row.date) == 0)
        return std::nullopt;
    // Only the four known repeating periods are exported; any other period text makes the row
    // unreadable.
    if (row.period != kDaily && row.period != kWeekly && row.period != kMonthly &&
        row.period != kWorkday)
        return std::nullopt;
    // The next due moment under the work week's test; when NextRun finds none, today at the row's
    // time stands in, which may already be past but serves only as the rule's DTSTART.
    const auto due = NextRun::nextMoment(row, now, week.test());
    return due ? *due : QDateTime(now.date(), *time);
}

// The calendar's days off on work weekdays and its work days on other weekdays, from the
// start's date to the end of the covered years.
void addWorkdayExceptions(icalcomponent* event, const QDateTime& start,
                          const WorkWeek& week, const QList<int>& years)
{
    // Scans every day of each covered year, but not before the start's date, so no exception comes
    // before DTSTART; for a start on 10 March 2025 and years {2025, 2026}, the scan runs from 10
    // March 2025 to 31 December 2026.
    for (int year : years) {
        for (QDate day = std::max(QDate(year, 1, 1), start.date()); day.year() == year;
             day = day.addDays(1)) {
            const std::optional<HolidayCalendar::Day> marked = week.calendar.dayOn(day);
            if (!marked)
                continue;
            // A holiday on a ticked weekday removes that day's occurrence with EXDATE; a make-up
            // work day on an unticked weekday adds one with RDATE; days whose mark matches their
            // box need nothing.
            const bool boxed = week.box(day.dayOfWeek());
            // Written at the start's time, so the exception falls exactly on the moment the rule
            // would produce that day.
            const icaltimetype moment = floating(QDateTime(day, start.time()));
            if (marked->mark == HolidayCalendar::Mark::Holiday && boxed) {
                icalcomponent_add_property(event, icalproperty_new_exdate(moment));
            } else if (marked->mark == HolidayCalendar::Mark::Workday && !boxed) {
                // RDATE holds a time or a period; a null period marks the value as a plain
                // date-time.
                icaldatetimeperiodtype value{};
                value.time = moment;
                value.period = icalperiodtype_null_period();
                icalcomponent_add_property(event, icalproperty_new_rdate(value));
            }
        }
    }
}

QByteArray ruleOf(const PlanRecord& row, const WorkWeek& week)
{
    if (row.period == kDaily)
        return "FREQ=DAILY";
    // Example: a weekly row on "三" gives dayOfWeekOf 3, then kDayCodes[2], so the rule is
    // "FREQ=WEEKLY;BYDAY=WE".
    if (row.period == kWeekly)
        return QByteArray("FREQ=WEEKLY;BYDAY=") + kDayCodes[dayOfWeekOf(row.weekday) - 1];
    // "31号" gives BYMONTHDAY=31, which under RFC 5545 yields nothing in shorter months.
    if (row.period == kMonthly)
        return "FREQ=MONTHLY;BYMONTHDAY=" + QByteArray::number(monthDayOf(row.date));
    // Only kWorkday reaches this point, since startOf lets just four periods through; ticking
    // Monday to Friday gives "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR".
    QList<QByteArray> days;
    for (int day = 1; day <= 7; ++day) {
        if (week.box(day))
            days << kDayCodes[day - 1];
    }
    // No weekday box ticked: only the make-up days, which RDATE gives.
    return days.isEmpty() ? QByteArray() : "FREQ=WEEKLY;BYDAY=" + days.join(',');
}

icalcomponent* eventOf(const PlanRecord& row, const QDateTime& start,
                       const WorkWeek& week, const QList<int>& holidayYears,
                       const icaltimetype& stamp)
{
    icalcomponent* event = icalcomponent_new_vevent();
    // A fresh random UID on each export, so exporting the same rows twice gives events that a
    // calendar treats as separate.
    const QByteArray uid =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@yueshi";
    addText(event, icalproperty_new_uid(uid.constData()));
    // One DTSTAMP, the export moment in UTC, shared by every event of this export.
    addText(event, icalproperty_new_dtstamp(stamp));
    // Floating: the plan rings at that wall-clock time wherever the computer is, as here.
    addText(event, icalproperty_new_dtstart(floating(start)));
    const QByteArray content = row.content.toUtf8();
    addText(event, icalproperty_new_summary(content.constData()));
    // Only reminders get a rule; a countdown stays a single event whatever its period field holds.
    const bool repeats = row.kind == kReminder && row.period != kOnce;
    if (repeats) {
        // An empty rule (a workday row with no box ticked) writes no RRULE, which leaves DTSTART
        // plus the RDATE make-up days.
        if (const QByteArray rule = ruleOf(row, week); !rule.isEmpty())
            addText(event,
                    icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
        // Holiday exceptions are written only when the work week follows the calendar; otherwise
        // the rule alone gives the ticked weekdays.
        if (row.period == kWorkday && week.followCalendar)
            addWorkdayExceptions(event, start, week, holidayYears);
    }
    addX(event, kKindProperty, row.kind);
    // Countdowns are marked with kNone, so import takes no repeating period from them.
    addX(event, kPeriodProperty, row.kind == kCountdown ? kNone : row.period);
    if (!row.path.isEmpty())
        addX(event, kMusicProperty, row.path);

    // The alarm fires at DTSTART (trigger PT0S), and its DESCRIPTION repeats the summary, which
    // summaryOf reads when SUMMARY is empty.
    icalcomponent* alarm = icalcomponent_new_valarm();
    addText(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    addText(alarm, icalproperty_new_description(content.constData()));
    addText(alarm, icalproperty_new_trigger(icaltriggertype_from_string("PT0S")));
    icalcomponent_add_component(event, alarm);
    return event;
}

// ---- reading ----

// The text as a row may hold it: line breaks as \n (a reminder may have two lines), no other
// control character and no marks that turn the text's direction.
QString plainText(QString text)
{
    // CRLF is merged first: otherwise its \r would become a line break of its own below, and each
    // CRLF would turn into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        const char16_t code = c.unicode();
        // Example: "a\r\nb" followed by U+202E and "c" gives "a\nbc": the pair becomes one break
        // and the override mark is dropped.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            kept += c;
        else if (c == QLatin1Char('\r') || code == 0x2028 || code == 0x2029)
            kept += QLatin1Char('\n');
        else if (c.category() != QChar::Other_Control && !(code >= 0x202A && code <= 0x202E) &&
                 !(code >= 0x2066 && code <= 0x2069))
            kept += c;
    }
    return kept;
}

// The value of the first X- property with that name, matched without regard to case; an empty
// result cannot tell a missing property from an empty one.
QString xValue(icalcomponent* event, const QString& name)
{
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (QString::fromUtf8(icalproperty_get_x_name(property))
                .compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(icalproperty_get_x(property));
    }
    return {};
}

// Without blanks at either end, which libical's reader drops from every value anyway.
QString summaryOf(icalcomponent* event)
{
    // trimmed() after plainText also removes line breaks and tabs that plainText kept at either
    // end.
    const auto cleaned = [](const char* text) {
        return plainText(QString::fromUtf8(text)).trimmed();
    };
    QString summary = cleaned(icalcomponent_get_summary(event));
    if (!summary.isEmpty())
        return summary;
    // Without a usable SUMMARY, the first alarm whose DESCRIPTION is not blank after cleaning
    // gives the title.
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        if (icalproperty* description =
                icalcomponent_get_first_property(alarm, ICAL_DESCRIPTION_PROPERTY)) {
            summary = cleaned(icalproperty_get_description(description));
            if (!summary.isEmpty())
                return summary;
        }
    }
    return {};
}

bool plausible(const icaltimetype& time)
{
    return time.year >= PlanCalendar::kFirstYear && time.year <= PlanCalendar::kLastYear;
}

// The local moment of a time in its own zone; floating times are local already.
std::optional<QDateTime> localOf(const icaltimetype& time)
{
    // Rejects impossible fields such as 30 February or hour 25 before any conversion.
    const QDate date(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    // A time with no zone is floating and taken as local wall-clock time.
    if (!time.zone)
        return QDateTime(date, clock);
    // A zoned time, UTC included, goes to epoch seconds in its zone and back as local time, so the
    // date may move by a day; readEvent measures that move as shift.
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(time, time.zone));
}

// The inverse of localOf: the local moment expressed in the event's zone, or as a floating time
// when the event has none.
icaltimetype inZone(const QDateTime& local, const icaltimezone* zone)
{
    if (!zone)
        return floating(local);
    return icaltime_from_timet_with_zone(local.toSecsSinceEpoch(), 0, zone);
}

// BYWEEKNO may count from the year's end. weeksInYear is read from 28 December, which lies in the
// last ISO week; in a 52-week year week 52 matches 52 or 52 - 52 - 1 = -1.
bool fitsWeek(const QList<int>& weeks, QDate day)
{
    int weekYear = 0;
    const int week = day.weekNumber(&weekYear);
    const int weeksInYear = QDate(weekYear, 12, 28).weekNumber();
    return weeks.contains(week) || weeks.contains(week - weeksInYear - 1);
}

// Entries before the ICAL_RECURRENCE_ARRAY_MAX terminator, at most size of them.
int countOf(const short* parts, int size)
{
    int count = 0;
    while (count < size && parts[count] != ICAL_RECURRENCE_ARRAY_MAX)
        ++count;
    return count;
}

// How many occurrences one period of the rule (a week, month or year) can hold at most, judged
// by the days from FIRST on, within 28 years (a full cycle of weekdays and leap years) and not
// after kLastYear, that pass BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO and the weekdays of BYDAY;
// 0 when no day passes. libical looks for a match period by period up to the 26th century, a
// second or more for each rule that never matches (30 February, the 110th weekday of a month),
// which a file could hold thousands of.
int mostPerPeriod(const icalrecurrencetype& rule, QDate first)
{
    QSet<int> months;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        months.insert(icalrecurrencetype_month_month(rule.by_month[i]));
    QList<int> monthDays;
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i)
        monthDays << rule.by_month_day[i];
    QList<int> yearDays;
    for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && rule.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i)
        yearDays << rule.by_year_day[i];
    // ISO weeks, as the rule's when it starts its weeks on Monday.
    QList<int> weeks;
    // QDate::weekNumber counts ISO weeks, which begin on Monday; under another WKST the week
    // numbers are ignored, which can only let more days pass.
    if (rule.week_start == ICAL_MONDAY_WEEKDAY || rule.week_start == ICAL_NO_WEEKDAY) {
        for (int i = 0; i < ICAL_BY_WEEKNO_SIZE && rule.by_week_no[i] != ICAL_RECURRENCE_ARRAY_MAX;
             ++i)
            weeks << rule.by_week_no[i];
    }
    QSet<int> weekdays;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        weekdays.insert(qtDayOf(int(icalrecurrencetype_day_day_of_week(rule.by_day[i]))));
    // Negative values count from the end: 31 January with count 31 matches -1, because 31 - 31 - 1
    // = -1.
    const auto listed = [](const QList<int>& values, int day, int count) {
        return values.contains(day) || values.contains(day - count - 1);
    };
    // Days a period holds, by the period's first day, and the weekdays met.
    QHash<qint64, int> perPeriod;
    QSet<int> weekdaysMet;
    // The scan is capped at 28 years, and at kLastYear for rules that start near it.
    const QDate last = std::min(first.addYears(28), QDate(PlanCalendar::kLastYear, 12, 31));
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if ((months.isEmpty() || months.contains(day.month())) &&
            (monthDays.isEmpty() || listed(monthDays, day.day(), day.daysInMonth())) &&
            (yearDays.isEmpty() || listed(yearDays, day.dayOfYear(), day.daysInYear())) &&
            (weekdays.isEmpty() || weekdays.contains(day.dayOfWeek())) &&
            (weeks.isEmpty() || fitsWeek(weeks, day))) {
            weekdaysMet.insert(day.dayOfWeek());
            // Yearly rules count per year and all others per month; weekly rules use only the
            // weekdays met.
            const QDate period = rule.freq == ICAL_YEARLY_RECURRENCE
                                     ? QDate(day.year(), 1, 1)
                                     : QDate(day.year(), day.month(), 1);
            ++perPeriod[period.toJulianDay()];
        }
    }
    // No day in the range passes every filter, so the rule can produce nothing.
    if (weekdaysMet.isEmpty())
        return 0;
    const bool daysListed =
        !weekdays.isEmpty() || !monthDays.isEmpty() || !yearDays.isEmpty() || !weeks.isEmpty();
    // Examples: weekly BYDAY=MO,WE,FR gives 3; monthly BYDAY=MO gives 5 if some month in the range
    // has five Mondays; BYHOUR=9,18 then doubles the result.
    int days = 1; // the start's day in each period
    if (rule.freq == ICAL_WEEKLY_RECURRENCE && !weekdays.isEmpty())
        days = int(weekdaysMet.size());
    else if (rule.freq == ICAL_MONTHLY_RECURRENCE && daysListed)
        days = *std::max_element(perPeriod.cbegin(), perPeriod.cend());
    else if (rule.freq == ICAL_YEARLY_RECURRENCE)
        days = daysListed ? *std::max_element(perPeriod.cbegin(), perPeriod.cend())
                          : std::max<int>(1, int(months.size()));
    return days * std::max(1, countOf(rule.by_hour, ICAL_BY_HOUR_SIZE)) *
           std::max(1, countOf(rule.by_minute, ICAL_BY_MINUTE_SIZE)) *
           std::max(1, countOf(rule.by_second, ICAL_BY_SECOND_SIZE));
}

// Whether every BYSETPOS can pick an occurrence out of at most MOST in a period.
bool positionsFit(const icalrecurrencetype& rule, int most)
{
    // Position 0 is not valid, and a position beyond the most a period holds picks nothing:
    // monthly BYDAY=MO;BYSETPOS=6 has at most 5, so it is refused.
    for (int i = 0; i < ICAL_BY_SETPOS_SIZE && rule.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i) {
        const int position = rule.by_set_pos[i];
        if (position == 0 || std::abs(position) > most)
            return false;
    }
    return true;
}

struct Occurrence
{
    std::optional<QDateTime> next;
    QString problem; // why none could be sought; empty when none simply lies ahead
};

// The first occurrence after NOW of DTSTART, the rules and RDATE less EXDATE, stepping at
// most kMaxSteps occurrences of each rule and never beyond kLastYear.
Occurrence nextOccurrence(icalcomponent* event, const icaltimetype& start,
                          const QDateTime& localStart, const QDateTime& now,
                          const QDeadlineTimer& budget)
{
    // A date-only EXDATE removes the whole day; a date-time removes that exact second.
    QSet<qint64> excludedMoments;
    QSet<QDate> excludedDates;
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         property; property = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        // The TZID is resolved through the event's component, so an EXDATE in a named zone
        // compares as the same local moment as the rule's occurrence.
        const icaltimetype time = icalproperty_get_datetime_with_component(property, event);
        if (time.is_date)
            excludedDates.insert(QDate(time.year, time.month, time.day));
        else if (const auto moment = localOf(time))
            excludedMoments.insert(moment->toSecsSinceEpoch());
    }
    Occurrence result;
    // An occurrence counts only if it is strictly after now and not excluded.
    const auto counts = [&](const QDateTime& moment) {
        return moment > now && !excludedMoments.contains(moment.toSecsSinceEpoch()) &&
               !excludedDates.contains(moment.date());
    };
    const auto consider = [&](const QDateTime& moment) {
        if (counts(moment) && (!result.next || moment < *result.next))
            result.next = moment;
    };
    // DTSTART is itself an occurrence, unless it is past or excluded.
    consider(localStart);

    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
         property; property = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(property);
        if (rule.freq == ICAL_NO_RECURRENCE)
            return {std::nullopt, QStringLiteral("重复规则无法读取")};
        // Every second, minute or hour: no reminder of this program, and libical would step
        // through them one by one looking for a match.
        if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
            rule.freq == ICAL_HOURLY_RECURRENCE)
            return {std::nullopt, QStringLiteral("一天重复多次，无法作为提醒导入")};
        // A rule whose UNTIL has passed adds nothing; it is skipped, not refused.
        if (!icaltime_is_null_time(rule.until)) {
            if (const auto until = localOf(rule.until); until && *until <= now)
                continue;
        }
        // The feasibility check starts from DTSTART's own date, before any iterator is made.
        const int most = mostPerPeriod(rule, QDate(start.year, start.month, start.day));
        if (most == 0 || !positionsFit(rule, most))
            return {std::nullopt, QStringLiteral("重复规则中没有能出现的日子")};
        // The budget is shared by every event of the file; once it runs out, each later rule is
        // refused with this reason instead of being stepped.
        if (budget.hasExpired())
            return {std::nullopt, QStringLiteral("文件中的重复规则太多太复杂，没有推算这一个")};
        // libical searches for a match up to its UNTIL before it gives up: not beyond a
        // horizon a reminder is looked for within.
        icalrecurrencetype bounded = rule;
        // Thirty years after now, but not past the last second of kLastYear.
        const QDateTime horizon = std::min(
            now.addYears(30), QDateTime(QDate(PlanCalendar::kLastYear, 12, 31), QTime(23, 59, 59)));
        // Only rules without COUNT get an artificial UNTIL, so a counted rule keeps its exact
        // number of occurrences.
        if (rule.count == 0 &&
            (icaltime_is_null_time(rule.until) || localOf(rule.until).value_or(horizon) > horizon))
            bounded.until = inZone(horizon, start.zone);
        const std::unique_ptr<icalrecur_iterator, IteratorFree> iterator(
            icalrecur_iterator_new(bounded, start));
        if (!iterator)
            return {std::nullopt, QStringLiteral("重复规则无法读取")};
        // Straight to now, where libical can: a rule begun years ago is not stepped through.
        if (rule.count == 0 && localStart < now)
            icalrecur_iterator_set_start(iterator.get(), inZone(now, start.zone));
        int steps = 0;
        for (;; ++steps) {
            // kMaxSteps applies to each rule separately; the count restarts for every RRULE.
            if (steps == PlanCalendar::kMaxSteps)
                return {std::nullopt, QStringLiteral("重复规则过于复杂，找不到下一次")};
            const icaltimetype time = icalrecur_iterator_next(iterator.get());
            // The iterator has ended, or has passed kLastYear: this rule has nothing ahead.
            if (icaltime_is_null_time(time) || time.year > PlanCalendar::kLastYear)
                break;
            const std::optional<QDateTime> moment = localOf(time);
            // Occurrences arrive in order, so the first one that counts is this rule's earliest;
            // consider keeps the earliest across all rules.
            if (moment && counts(*moment)) {
                consider(*moment);
                break;
            }
        }
    }
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         property; property = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        // An RDATE given as a period uses the period's start.
        icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (time.is_date || !plausible(time))
            continue;
        // The RDATE's own TZID, or the start's zone.
        if (!time.zone && !icaltime_is_utc(time))
            time.zone = start.zone;
        if (const auto moment = localOf(time))
            consider(*moment);
    }
    return result;
}

struct RuleShape
{
    // Fields are filled only for the period found: dayOfWeek for weekly, dayOfMonth for monthly.
    QString period; // empty: no period of the program
    int dayOfWeek = 0;
    int dayOfMonth = 0;
};

// True when the BY array holds no entries.
bool noParts(const short* parts)
{
    return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The period a lone rule stands for exactly, if any. SHIFT is how many days the local date lies
// after the date in the event's own zone: weekdays move with it, days of the month cannot.
RuleShape shapeOf(icalcomponent* event, const WorkWeek& week, QDate localDate,
                  int shift)
{
    RuleShape shape;
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // Exactly one RRULE is needed; none or several have no matching period.
    if (!property || icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
        return shape;
    const icalrecurrencetype rule = icalproperty_get_rrule(property);
    // COUNT, UNTIL, an interval above 1, or any BY part other than BYDAY and BYMONTHDAY has no
    // match among the program's periods.
    if (rule.count != 0 || !icaltime_is_null_time(rule.until) || rule.interval > 1 ||
        !noParts(rule.by_second) || !noParts(rule.by_minute) || !noParts(rule.by_hour) ||
        !noParts(rule.by_year_day) || !noParts(rule.by_week_no) || !noParts(rule.by_month) ||
        !noParts(rule.by_set_pos))
        return shape;
    const bool exceptions = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY) ||
                            icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
    QSet<int> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        // A positional weekday such as 2MO (the second Monday) has no match among the periods.
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return shape;
        const int day = qtDayOf(int(icalrecurrencetype_day_day_of_week(rule.by_day[i])));
        // Moves the weekday by the shift: Monday with shift 1 gives ((1-1+1)%7+7)%7+1 = 2,
        // Tuesday; Monday with shift -1 gives 7, Sunday.
        days.insert(((day - 1 + shift) % 7 + 7) % 7 + 1);
    }
    QList<int> monthDays;
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i)
        monthDays << rule.by_month_day[i];

    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        // Only a plain daily rule counts: BYDAY, BYMONTHDAY or exceptions would skip or add days
        // that kDaily cannot hold.
        if (days.isEmpty() && monthDays.isEmpty() && !exceptions)
            shape.period = kDaily;
        break;
    case ICAL_WEEKLY_RECURRENCE: {
        if (!monthDays.isEmpty())
            break;
        // A weekly rule without BYDAY repeats on DTSTART's weekday, taken on the local date.
        if (days.isEmpty())
            days.insert(localDate.dayOfWeek());
        QSet<int> workdays;
        for (int day = 1; day <= 7; ++day) {
            if (week.box(day))
                workdays.insert(day);
        }
        // One day is 每周 even when it is the only work day: another calendar means no holidays.
        if (days.size() == 1 && !exceptions) {
            shape.period = kWeekly;
            shape.dayOfWeek = *days.begin();
        } else if (days == workdays) {
            shape.period = kWorkday;
        }
        break;
    }
    case ICAL_MONTHLY_RECURRENCE:
        // A day of the month cannot move with a zone shift, so any shift refuses the shape, as do
        // weekdays, exceptions and more than one month day.
        if (!days.isEmpty() || exceptions || shift != 0 || monthDays.size() > 1)
            break;
        // Without BYMONTHDAY the month day is DTSTART's local day; a negative BYMONTHDAY fails the
        // range check below.
        shape.dayOfMonth = monthDays.isEmpty() ? localDate.day() : monthDays.first();
        if (shape.dayOfMonth >= 1 && shape.dayOfMonth <= 31)
            shape.period = kMonthly;
        break;
    default:
        break;
    }
    return shape;
}

void readEvent(icalcomponent* event, const PlanCalendar::ImportSetup& setup,
               PlanCalendar::Result& result, const QDeadlineTimer& budget)
{
    // A kind mark means the event was exported by this program; its X- values are then trusted
    // over libical's reading of the rule.
    const QString kind = xValue(event, kKindProperty);
    const bool ours = !kind.isEmpty();
    const QString summary = summaryOf(event);
    const auto refuse = [&](const QString& reason) {
        // A refusal is listed under the summary, or under a placeholder title when there is none.
        result.refused.append({summary.isEmpty() ? QStringLiteral("（无标题）") : summary, reason});
    };
    if (summary.isEmpty())
        return refuse(QStringLiteral("没有标题"));
    // An override of a single occurrence of a repeating event is refused.
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        return refuse(QStringLiteral("是重复事件中单独改过的一次"));
    if (!icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
        return refuse(QStringLiteral("没有开始时间"));
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start))
        return refuse(QStringLiteral("日期无效"));
    // An all-day event has a date but no time to ring at.
    if (start.is_date)
        return refuse(QStringLiteral("是全天事件，没有提醒的时刻"));
    if (!QDate(start.year, start.month, start.day).isValid() ||
        !QTime(start.hour, start.minute, start.second).isValid())
        return refuse(QStringLiteral("日期无效"));
    if (!plausible(start))
        return refuse(QStringLiteral("不在 %1—%2 年之间")
                          .arg(PlanCalendar::kFirstYear)
                          .arg(PlanCalendar::kLastYear));
    const std::optional<QDateTime> localStart = localOf(start);
    // The local conversion can move an event in kLastYear into the year after.
    if (!localStart || localStart->date().year() > PlanCalendar::kLastYear)
        return refuse(QStringLiteral("日期无效"));

    // libical drops a rule it cannot read and says so in its place: without it, the event
    // would pass for one that does not repeat.
    for (icalproperty* error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        // The error text that libical puts in place of a dropped rule is searched for RRULE to
        // tell rule errors from others.
        if (QByteArray(icalproperty_get_xlicerror(error)).contains("RRULE"))
            return refuse(QStringLiteral("重复规则无法读取"));
    }

    const QString markedPeriod = xValue(event, kPeriodProperty);
    const QString music = xValue(event, kMusicProperty);
    // A reminder from another calendar rings with the alarm page's music; ours keep theirs,
    // none included.
    PlanRecord row{0,
                   kReminder,
                   kNone,
                   kNone,
                   TimeTexts::timeText(localStart->time()),
                   ours ? plainText(music) : setup.music,
                   summary,
                   kOnce};
    // Sets the one-off date and time from the moment chosen and adds the row; the time replaces
    // DTSTART's when the next occurrence falls elsewhere.
    const auto addOneOff = [&](const QDateTime& moment) {
        row.date = TimeTexts::dateText(moment.date());
        row.time = TimeTexts::timeText(moment.time());
        result.rows.append(row);
    };

    // A countdown is taken at DTSTART only, ignoring any rule, and only while it still lies ahead.
    if (kind == kCountdown) {
        if (*localStart <= setup.now)
            return refuse(QStringLiteral("倒计时已经结束"));
        row.kind = kCountdown;
        row.period = kNone;
        return addOneOff(*localStart);
    }
    // Example: DTSTART at 23:30 UTC on 6 January, read at UTC+8, is 07:30 local on 7 January, so
    // shift is 1.
    const int shift = int(QDate(start.year, start.month, start.day).daysTo(localStart->date()));
    RuleShape shape = shapeOf(event, setup.week, localStart->date(), shift);
    // Our own mark wins over what the rule looks like here: the work days may differ.
    if (markedPeriod == kDaily || markedPeriod == kWorkday) {
        shape.period = markedPeriod;
    } else if (markedPeriod == kWeekly) {
        // If the rule gave no weekly shape, the weekday of the local start is used.
        if (shape.period != kWeekly)
            shape.dayOfWeek = localStart->date().dayOfWeek();
        shape.period = kWeekly;
    } else if (markedPeriod == kMonthly) {
        if (shape.period != kMonthly)
            shape.dayOfMonth = localStart->date().day();
        shape.period = kMonthly;
    } else if (markedPeriod == kOnce) {
        // A kOnce mark drops any shape, so the event becomes a one-off at its next occurrence.
        shape.period.clear();
    }
    if (!shape.period.isEmpty()) {
        row.period = shape.period;
        if (shape.period == kWeekly)
            row.weekday = weekdayCharOf(shape.dayOfWeek);
        else if (shape.period == kMonthly)
            row.date = QStringLiteral("%1号").arg(shape.dayOfMonth);
        result.rows.append(row);
        return;
    }
    // Events with no exact period become one-off rows at their next occurrence; a reason for
    // refusal takes precedence.
    const Occurrence next = nextOccurrence(event, start, *localStart, setup.now, budget);
    if (!next.problem.isEmpty())
        return refuse(next.problem);
    if (!next.next)
        return refuse(QStringLiteral("已经过去，以后不再发生"));
    addOneOff(*next.next);
}

void readCalendar(icalcomponent* calendar, const PlanCalendar::ImportSetup& setup,
                  PlanCalendar::Result& result, int& events, const QDeadlineTimer& budget)
{
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // events counts across every calendar of the file; events beyond kMaxEvents are only
        // counted in leftOut and never parsed into rows.
        if (events++ >= PlanCalendar::kMaxEvents)
            ++result.leftOut;
        else
            readEvent(event, setup, result, budget);
    }
}

// How deep BEGIN blocks nest: libical frees and writes components recursively, so a file of
// thousands of nested blocks would exhaust the stack. Real calendars nest three deep.
constexpr int kMaxNesting = 16;

bool nestsTooDeep(const QByteArray& data)
{
    // Folded lines are joined first, so a BEGIN split across a fold is still counted.
    QByteArray unfolded = data;
    for (const char* fold : {"\r\n ", "\r\n\t", "\n ", "\n\t"})
        unfolded.replace(fold, "");
    int depth = 0;
    for (const QByteArray& line : unfolded.split('\n')) {
        // The first six bytes, upper-cased, match BEGIN: and END: in any case.
        const QByteArray start = line.left(6).toUpper();
        if (start.startsWith("BEGIN:")) {
            if (++depth > kMaxNesting)
                return true;
        } else if (start.startsWith("END:")) {
            // A stray END never drives the depth below zero, so it cannot offset the BEGINs that
            // follow.
            depth = std::max(depth - 1, 0);
        }
    }
    return false;
}

QString notCalendar(const QString& name)
{
    return QStringLiteral("“%1”不是 iCalendar 日历文件（.ics），没有导入任何计划。").arg(name);
}

} // namespace

namespace PlanCalendar {

QString Export::message() const
{
    // When nothing was written the text says no file was written, and exportRows leaves ics empty
    // in that case.
    QString text = written > 0 ? QStringLiteral("已导出 %1 个计划").arg(written)
                               : QStringLiteral("没有可导出的提醒或倒计时，没有写入文件");
    QStringList notes;
    if (skipped > 0)
        notes << QStringLiteral("%1 个定时关机或定时打开计划不能写入日历，已跳过").arg(skipped);
    if (unreadable > 0)
        notes << QStringLiteral("%1 个计划的日期或时间无法读取，已跳过").arg(unreadable);
    if (!notes.isEmpty())
        text += QStringLiteral("；") + notes.join(QStringLiteral("；"));
    text += QStringLiteral("。");
    // The holiday note appears only when workday reminders were written; it names the covered
    // years through Workdays::yearRuns.
    if (written > 0 && workdayRows) {
        text += holidayYears.isEmpty()
                    ? QStringLiteral("\n工作日计划只按勾选的星期写入，没有可写入的节假日安排。")
                    : QStringLiteral("\n工作日计划的节假日和调休按 %1 年的安排写入，"
                                     "以后的年份只按勾选的星期重复。")
                          .arg(Workdays::yearRuns(holidayYears));
    }
    return text;
}

Export exportRows(const QList<PlanRecord>& rows, const WorkWeek& week, const QDateTime& now)
{
    Export result;
    QList<int> years;
    // Years the holiday calendar covers fully or in part, from the current year on, sorted for
    // yearRuns and the exception scan.
    if (week.followCalendar) {
        const HolidayCalendar::Coverage coverage = week.calendar.coverage();
        for (int year : coverage.fullYears + coverage.partYears) {
            if (year >= now.date().year())
                years << year;
        }
        std::sort(years.begin(), years.end());
    }
    const Component calendar(icalcomponent_new_vcalendar());
    addText(calendar.get(), icalproperty_new_version("2.0"));
    addText(calendar.get(), icalproperty_new_prodid("-//yueshi//yueshi alarm clock//ZH"));
    addText(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // DTSTAMP must be in UTC, so now is converted through libical's UTC zone.
    const icaltimetype stamp =
        icaltime_from_timet_with_zone(now.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    for (const PlanRecord& row : rows) {
        // Kinds other than reminders and countdowns are counted as skipped.
        if (row.kind != kReminder && row.kind != kCountdown) {
            ++result.skipped;
            continue;
        }
        const std::optional<QDateTime> start = startOf(row, week, now);
        // A start that cannot be read or lies outside kFirstYear–kLastYear counts as unreadable.
        if (!start || start->date().year() < kFirstYear || start->date().year() > kLastYear) {
            ++result.unreadable;
            continue;
        }
        if (row.kind == kReminder && row.period == kWorkday) {
            result.workdayRows = true;
            if (week.followCalendar)
                result.holidayYears = years;
        }
        icalcomponent_add_component(calendar.get(), eventOf(row, *start, week, years, stamp));
        ++result.written;
    }
    // Nothing is serialized when no row was written, so ics stays empty.
    if (result.written > 0) {
        char* text = icalcomponent_as_ical_string_r(calendar.get());
        result.ics = QByteArray(text);
        // The _r variant hands the caller a buffer that must be released with
        // icalmemory_free_buffer.
        icalmemory_free_buffer(text);
    }
    return result;
}

QString Result::summaryText() const
{
    // Rows and refusals are counted separately; events left unread beyond kMaxEvents are reported
    // on their own.
    QString text = rows.isEmpty() ? QStringLiteral("没有可导入的计划")
                                  : QStringLiteral("将导入 %1 个计划").arg(rows.size());
    if (!refused.isEmpty())
        text += QStringLiteral("，%1 个事件不能导入").arg(refused.size());
    if (leftOut > 0)
        text += QStringLiteral("；文件中的事件超过 %1 个，其余 %2 个没有读取")
                    .arg(kMaxEvents)
                    .arg(leftOut);
    return text + QStringLiteral("。");
}

Result parseIcs(const QByteArray& data, const ImportSetup& setup)
{
    Result result;
    // Looks at the first 64 bytes, trimmed, for BEGIN:VCALENDAR, with or without a UTF-8 byte
    // order mark.
    const QByteArray head = data.left(64).trimmed();
    if (!head.startsWith("BEGIN:VCALENDAR") && !head.startsWith("\xEF\xBB\xBF"
                                                                "BEGIN:VCALENDAR")) {
        result.problem = notCalendar(QStringLiteral("文件"));
        return result;
    }
    // Checked before libical parses anything, since both parsing and freeing recurse once per
    // level of nesting.
    if (nestsTooDeep(data)) {
        result.problem = notCalendar(QStringLiteral("文件"));
        return result;
    }
    // libical reads up to a NUL byte; what follows one is no text.
    const Component root(icalparser_parse_string(data.constData()));
    int events = 0;
    // A rule that passes the check above may still take libical long; past this time the
    // remaining rules are refused rather than stepped through.
    const QDeadlineTimer budget(setup.steppingBudgetMs);
    // A single calendar gives a VCALENDAR root; several in one file are wrapped by libical in an
    // XROOT, and each is read in turn.
    if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        readCalendar(root.get(), setup, result, events, budget);
    } else if (root && icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar;
             calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            readCalendar(calendar, setup, result, events, budget);
    } else {
        // Anything else, including a failed parse, counts as not a calendar.
        result.problem = notCalendar(QStringLiteral("文件"));
    }
    return result;
}

Result readFile(const QString& path, const ImportSetup& setup)
{
    const QString name = QFileInfo(path).fileName();
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("无法读取文件“%1”，没有导入任何计划。").arg(path);
        return result;
    }
    // Reads one byte beyond the limit, so an oversized file is detected without reading it whole.
    const QByteArray data = file.read(kMaxIcsBytes + 1);
    if (data.size() > kMaxIcsBytes) {
        result.problem = QStringLiteral("“%1”大于 %2 MB，不像是计划的日历文件，没有导入任何计划。")
                             .arg(name)
                             .arg(kMaxIcsBytes / 1024 / 1024);
        return result;
    }
    result = parseIcs(data, setup);
    // Any problem from parseIcs is replaced with one that names the file.
    if (!result.problem.isEmpty())
        result.problem = notCalendar(name);
    return result;
}

QFuture<Result> readInBackground(const QString& path, const ImportSetup& setup)
{
    // The promise is shared by the caller's future and the task, so the task can finish it after
    // the caller has dropped its future.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    // path and setup are captured by value, so the task does not depend on the caller's objects.
    QThreadPool::globalInstance()->start([promise, path, setup] {
        promise->addResult(readFile(path, setup));
        promise->finish();
    });
    return future;
}

QString rowText(const PlanRecord& row)
{
    // Example: a weekly row gives 每周, then its weekday text and time; other repeating periods show
    // the period text itself.
    QString when;
    if (row.kind == kCountdown)
        when = QStringLiteral("倒计时 %1 %2").arg(row.date, row.time);
    else if (row.period == kWeekly)
        when = QStringLiteral("每周%1 %2").arg(row.weekday, row.time);
    else if (row.period == kMonthly)
        when = QStringLiteral("每月%1 %2").arg(row.date, row.time);
    else if (row.period == kOnce)
        when = QStringLiteral("%1 %2").arg(row.date, row.time);
    else
        when = QStringLiteral("%1 %2").arg(row.period, row.time);
    QString content = row.content;
    // Line breaks in two-line reminders become spaces, so each row fits on one line.
    content.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return when + QStringLiteral("  ") + content;
}

} // namespace PlanCalendar
