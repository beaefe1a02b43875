#include "plan_lists.h"

#include "plan_table.h"
#include "plan_timing.h"
#include "time_texts.h"

using namespace PlanTexts;

std::optional<qint64> remainingSeconds(const PlanRecord& countdown, const QDateTime& now)
{
    const auto target = TimeTexts::parseMoment(countdown.date, countdown.time);
    if (!target)
        return std::nullopt;
    return now.secsTo(*target);
}

PlanLists loadPlanLists(PlanTable& table, const QDateTime& now, const std::optional<WorkWeek>& week)
{
    // Each moment is turned into milliseconds once: every turn of a local time asks the C
    // library, which looks at the zone file again, and a table may hold many countdowns.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    PlanLists lists;
    qint64 earliest = NextRun::kNoOrder;
    const auto listed = [&](const PlanRecord& row, QStringList columns) {
        const NextRun::Shown next = NextRun::describe(row, now, week);
        if (row.kind != kCountdown)
            earliest = std::min(earliest, next.order);
        columns.insert(row.kind == kCountdown ? 3 : 5, next.text);
        return ListedPlan{row.id, columns, next.order};
    };
    for (const PlanRecord& row : table.rows()) {
        if (row.kind == kReminder) {
            lists.alarms.append(listed(row, {row.period, row.content, row.date, row.weekday, row.time, row.path}));
        } else if (row.kind == kShutdown) {
            lists.shutdowns.append(listed(row, {row.period, row.content, row.date, row.weekday, row.time}));
        } else if (row.kind == kLaunch) {
            lists.launches.append(listed(row, {row.period, row.content, row.date, row.weekday, row.time, row.path}));
        } else if (row.kind == kCountdown) {
            const auto target = TimeTexts::parseMoment(row.date, row.time);
            const std::optional<qint64> targetMs =
                target ? std::optional(target->toMSecsSinceEpoch()) : std::nullopt;
            // The milliseconds of now count: a target of this very second is over once now
            // is past it, and a target exactly now is still listed with 0.
            if (targetMs && nowMs > *targetMs) {
                // A due countdown is the agent's to fire, late if its tick was late; only one
                // the agent no longer catches up is removed here.
                if (nowMs - *targetMs > PlanTiming::kMaxCatchUpSeconds * 1000)
                    table.remove(row.id);
                continue;
            }
            // Whole seconds, as QDateTime::secsTo() counts them.
            const auto remaining = targetMs ? std::optional((*targetMs - nowMs) / 1000) : std::nullopt;
            lists.countdowns.append(listed(
                row, {row.content, row.date, row.time, remaining ? QString::number(*remaining) : kUnknownRemaining,
                      row.path}));
        }
    }
    lists.refreshAt = QDateTime(now.date().addDays(1), QTime(0, 0));
    if (earliest != NextRun::kNoOrder)
        lists.refreshAt = std::min(lists.refreshAt, QDateTime::fromSecsSinceEpoch(earliest));
    return lists;
}

QStringList counterTexts(const PlanLists& lists)
{
    return {
        QStringLiteral("共有%1个任务正在进行").arg(lists.total()),
        QStringLiteral("其中有%1个是闹钟任务").arg(lists.alarms.size()),
        QStringLiteral("%1个是定时关机任务").arg(lists.shutdowns.size()),
        QStringLiteral("%1个是定时打开任务").arg(lists.launches.size()),
        QStringLiteral("%1个是倒计时提醒任务").arg(lists.countdowns.size()),
    };
}

CountdownTick tickCountdowns(const QStringList& remaining)
{
    CountdownTick tick{remaining, false};
    for (QString& text : tick.remaining) {
        bool ok = false;
        const qint64 count = text.toLongLong(&ok);
        if (!ok)
            continue; // "?" never counts down
        text = QString::number(count - 1);
        if (count - 1 == -1) {
            tick.reloadNeeded = true;
            break;
        }
    }
    return tick;
}
