/*
 * Finds the rows that fell due in a gap by comparing local wall times as if they were UTC, then
 * builds the texts the window shows for each. find goes over every row's timing once, counting due
 * moments per row id in a map, and only then reads each hit row whole. Rows whose kind text is
 * unknown are dropped, and moments that rang reports as carried out are left out.
 */
#include "missed_plans.h"

#include "plan_table.h"
#include "time_texts.h"

#include <algorithm>
#include <map>

namespace {

// Local date and time as one comparable value, whatever the zone's offset does.
QDateTime wall(const QDate& date, const QTime& time)
{
    // Tagging the local fields as UTC keeps them free of any zone offset, so comparisons and
    // addDays follow the wall clock even across a daylight-saving shift.
    return QDateTime(date, time, Qt::UTC);
}

QDateTime wall(const QDateTime& local)
{
    return wall(local.date(), local.time());
}

} // namespace

namespace MissedPlans {

QList<MissedPlan> find(const PlanTable& table, const QDateTime& after, const QDateTime& through,
                       const WorkdayTest& isWorkday, const CarriedOutTest& rang)
{
    const auto missedAt = [&](const PlanRecord& row, const QDateTime& moment) {
        // The second passed to rang is the local fields read as UTC, as CarriedOutTest expects; an
        // empty rang leaves every due moment in.
        return isDue(row, moment, isWorkday) && !(rang && rang(row.id, moment.toSecsSinceEpoch()));
    };
    const QDateTime end = wall(through);
    // With through at day 40 and after at day 2, start moves up to day 9.
    const QDateTime start = std::max(wall(after), end.addDays(-kLookBackDays));
    if (start >= end)
        return {};

    // First the timings alone, without holding every text of the table in memory.
    std::map<qint64, std::pair<int, QDateTime>> hits;
    table.forEachTiming([&](const PlanRecord& row) {
        const std::optional<QTime> time = TimeTexts::parseTime(row.time);
        if (!time)
            return;
        if (isOneOff(row)) {
            const std::optional<QDate> date = TimeTexts::parseDate(row.date);
            if (!date)
                return;
            const QDateTime moment = wall(*date, *time);
            // Open at start and closed at end, as after < moment <= through; a one-off row counts
            // at most once.
            if (moment > start && moment <= end && missedAt(row, moment))
                hits[row.id] = {1, moment};
            return;
        }
        // Every date from start to end is tried at the row's time; on the first and last days that
        // moment may lie outside the gap and is dropped.
        for (QDate day = start.date(); day <= end.date(); day = day.addDays(1)) {
            const QDateTime moment = wall(day, *time);
            if (moment <= start || moment > end || !missedAt(row, moment))
                continue;
            // A new entry starts at zero; since days go forward, last ends as the latest moment.
            auto& [times, last] = hits[row.id];
            ++times;
            last = moment;
        }
    });

    QList<MissedPlan> missed;
    // Hits are visited in ascending row id.
    for (const auto& [id, hit] : hits) {
        // A row deleted since the timing pass is not found and is skipped.
        const std::optional<PlanRecord> row = table.find(id);
        const std::optional<PlanKind> kind = row ? planKindFromText(row->kind) : std::nullopt;
        if (!kind)
            continue;
        // Rebuilt from the same date and time with no zone given, so it is a local moment again.
        const QDateTime last(hit.second.date(), hit.second.time());
        missed.append({*row, *kind, hit.first, last});
    }
    return missed;
}

bool wasNotRun(PlanKind kind)
{
    return kind == PlanKind::Launch || kind == PlanKind::Shutdown;
}

QString momentText(const QDateTime& moment)
{
    const QTime time = moment.time();
    // Seconds are shown only when not zero: 8:30, but 8:30:15.
    const QString clock = time.second() == 0 ? time.toString(QStringLiteral("H:mm"))
                                             : time.toString(QStringLiteral("H:mm:ss"));
    return QStringLiteral("%1月%2日 %3").arg(moment.date().month()).arg(moment.date().day()).arg(clock);
}

QString kindText(PlanKind kind)
{
    switch (kind) {
    case PlanKind::Reminder:
        return QStringLiteral("闹钟提醒");
    case PlanKind::Launch:
        return QStringLiteral("定时打开");
    case PlanKind::Shutdown:
        return QStringLiteral("定时关机");
    case PlanKind::Countdown:
        return QStringLiteral("倒计时");
    }
    return {};
}

QString whatText(const MissedPlan& plan)
{
    switch (plan.kind) {
    case PlanKind::Launch:
        return plan.row.path;
    case PlanKind::Shutdown:
        return QStringLiteral("关闭计算机");
    case PlanKind::Reminder:
    case PlanKind::Countdown:
        break;
    }
    // One line in the list: a text of several lines shows its first and an ellipsis.
    const QString text = plan.row.content.trimmed();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    // A text with a line break shows its first line and an ellipsis: "a\nb" becomes "a…".
    return lineEnd < 0 ? text : text.left(lineEnd).trimmed() + QStringLiteral("…");
}

QString stateText(const MissedPlan& plan)
{
    QStringList parts;
    if (wasNotRun(plan.kind))
        parts << QStringLiteral("未执行");
    // Several misses give the count and the latest; a single missed launch or shutdown shows only
    // the not-run text.
    if (plan.times > 1)
        parts << QStringLiteral("错过 %1 次，最近一次 %2").arg(plan.times).arg(momentText(plan.last));
    else if (parts.isEmpty())
        parts << QStringLiteral("已错过");
    return parts.join(QStringLiteral("，"));
}

} // namespace MissedPlans
