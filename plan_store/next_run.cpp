/*
 * Works out when a plan row next falls due and turns that into the texts the lists and the tray
 * show. nextMoment picks how far ahead to search and leaves the rule to nextDueMoment; describe
 * builds on it, and plannedText on momentText. firstPlanned walks forward day by day through
 * PlanTable::firstTimingOn and stops at the first row found due. The work-day test is passed in as
 * a function, so each caller decides where the work days come from.
 */
#include "next_run.h"

#include "holiday_calendar.h"
#include "plan_table.h"
#include "time_texts.h"

#include <QFileInfo>

using namespace PlanTexts;

namespace NextRun {

std::optional<QDateTime> nextMoment(const PlanRecord& row, const QDateTime& now, const WorkdayTest& isWorkday)
{
    // A countdown or one-off is searched up to its own date, however far off that is. A date
    // already past gives a span of 0, and an unreadable date keeps the 400-day span.
    int span = kLookAheadDays;
    if (row.kind == kCountdown || row.period == kOnce) {
        if (const std::optional<QDate> day = TimeTexts::parseDate(row.date))
            span = std::max<qint64>(0, now.date().daysTo(*day));
    }
    return nextDueMoment(row, now, isWorkday, span);
}

QString momentText(const QDateTime& moment, const QDateTime& now, const WorkWeek& week)
{
    const QTime time = moment.time();
    // A whole minute prints as hour:minute with no leading zero on the hour, e.g. 8:05; any other
    // time is formatted by TimeTexts::timeText.
    const QString clock = time.second() == 0 ? QStringLiteral("%1:%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'))
                                             : TimeTexts::timeText(time);
    const QDate day = moment.date();
    // Counted in calendar days, not hours: from 23:59 today to 00:10 tomorrow is 1 day ahead.
    const qint64 ahead = now.date().daysTo(day);
    QString text;
    if (ahead == 0) {
        text = QStringLiteral("今天 ") + clock;
    } else if (ahead == 1) {
        text = QStringLiteral("明天 ") + clock;
    } else {
        if (day.year() != now.date().year())
            text = QStringLiteral("%1年").arg(day.year());
        text += QStringLiteral("%1月%2日 周%3 %4").arg(day.month()).arg(day.day()).arg(TimeTexts::weekdayChar(day), clock);
    }
    if (week.isMakeUpDay(day))
        text += QStringLiteral("（调休上班）");
    return text;
}

QString remainingText(qint64 seconds)
{
    // A moment already past shows as 0 seconds.
    seconds = std::max<qint64>(0, seconds);
    // E.g. 93784 seconds gives 1 day, 2 hours and 3 minutes, and the remaining 4 seconds are
    // dropped.
    const qint64 dayCount = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (dayCount > 0)
        return QStringLiteral("还剩 %1天%2小时%3分").arg(dayCount).arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("还剩 %1小时%2分").arg(hours).arg(minutes);
    if (minutes > 0)
        return QStringLiteral("还剩 %1分%2秒").arg(minutes).arg(seconds % 60);
    return QStringLiteral("还剩 %1秒").arg(seconds);
}

Shown describe(const PlanRecord& row, const QDateTime& now, const std::optional<WorkWeek>& week)
{
    if (!week && row.period == kWorkday && row.kind != kCountdown)
        return {kUnknown, kNoOrder};
    // Without the work days only other rows come here, which never ask for them. Not copied:
    // a list asks for each of its rows.
    static const WorkWeek none;
    const WorkWeek& known = week ? *week : none;
    const std::optional<QDateTime> next = nextMoment(row, now, [&known](QDate day) { return known.isWorkday(day); });
    if (!next) {
        // A one-off whose moment can be read has gone by; one that cannot never runs.
        const bool oneOff = row.kind == kCountdown || row.period == kOnce;
        // A row is readable only if its stored time text is exactly what timeText writes back, so
        // a time written any other way counts as never running.
        const bool readable = TimeTexts::parseMoment(row.date, row.time).has_value() &&
                              TimeTexts::timeText(*TimeTexts::parseTime(row.time)) == row.time;
        return {oneOff && readable ? kExpired : kNever, kNoOrder};
    }
    // Seconds since the epoch, so rows sort by their next moment; a real moment always falls below
    // kNoOrder.
    const qint64 order = next->toSecsSinceEpoch();
    if (row.kind == kCountdown)
        return {remainingText(now.secsTo(*next)), order};
    return {momentText(*next, now, known), order};
}

std::optional<Planned> firstPlanned(const PlanTable& table, const QDateTime& now, const WorkdayTest& isWorkday,
                                    const QStringList& kinds, int days)
{
    // offset runs from 0 to DAYS inclusive, so DAYS = 0 still checks today. Only today's search
    // starts at the current time; later days pass a null QTime.
    for (int offset = 0; offset <= days; ++offset) {
        const QDate day = now.date().addDays(offset);
        std::optional<QDateTime> due;
        const std::optional<PlanRecord> row =
            table.firstTimingOn(day, isWorkday(day), kinds, offset == 0 ? now.time() : QTime(),
                                [&](const PlanRecord& candidate) {
                                    // No earlier day held one: the first due is on this day.
                                    due = nextDueMoment(candidate, now, isWorkday, offset);
                                    return due.has_value();
                                });
        if (row && due)
            return Planned{*due, *row};
    }
    return std::nullopt;
}

QString plannedText(const PlanRecord& row, const QDateTime& moment, const QDateTime& now, const WorkWeek& week)
{
    QString what = row.content.simplified();
    // Shutdown and launch rows are named by what they do, a launch by its file name alone. A
    // reminder or countdown whose text is empty or kNone falls back to a label chosen by its kind.
    if (row.kind == kShutdown)
        what = QStringLiteral("定时关机");
    else if (row.kind == kLaunch)
        what = QStringLiteral("打开 ") + QFileInfo(row.path).fileName();
    else if (what.isEmpty() || what == kNone)
        what = row.kind == kCountdown ? QStringLiteral("倒计时") : QStringLiteral("闹钟");
    return QStringLiteral("下一个计划：%1 %2").arg(momentText(moment, now, week), what);
}

} // namespace NextRun
