#pragma once

#include "next_run.h"
#include "plan_record.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

class PlanTable;

// One line of a plan list: the texts of its columns, first column first, and its row's ID. The
// column 下次执行 follows the time; nextRunOrder sorts by it.
struct ListedPlan
{
    qint64 id = 0;
    QStringList columns;
    qint64 nextRunOrder = NextRun::kNoOrder;
    bool operator==(const ListedPlan&) const = default;
};

// What the configuration program lists, one list per plan kind, in table order.
struct PlanLists
{
    QList<ListedPlan> alarms;
    QList<ListedPlan> shutdowns;
    QList<ListedPlan> launches;
    QList<ListedPlan> countdowns;

    // When a 下次执行 text other than a countdown's changes next: the earliest next run listed,
    // or the next midnight, when 今天 and 明天 move on.
    QDateTime refreshAt;

    int total() const
    {
        return int(alarms.size() + shutdowns.size() + launches.size() + countdowns.size());
    }
};

// Shown for a countdown whose stored date or time cannot be read.
inline const QString kUnknownRemaining = QStringLiteral("?");

// Reads every row and sorts it into its kind's list, each with when it runs next by WEEK. Countdowns whose moment has passed are
// not listed; those past by more than the agent's catch-up window are deleted from the table
// on the way. A countdown that cannot be read is listed and kept.
// Rows of any other kind are neither listed nor touched.
PlanLists loadPlanLists(PlanTable& table, const QDateTime& now, const std::optional<WorkWeek>& week);

// The whole seconds from now to the countdown's moment, or nothing when the stored texts
// cannot be read.
std::optional<qint64> remainingSeconds(const PlanRecord& countdown, const QDateTime& now);

// The five counter texts, Label7 to Label11.
QStringList counterTexts(const PlanLists& lists);

// One second of the countdown monitor over the remaining-seconds texts of the list, first
// to last. Readable counts go down by one; the tick stops at the first that reaches -1,
// which means the lists must be loaded again.
struct CountdownTick
{
    QStringList remaining;
    bool reloadNeeded = false;
};
CountdownTick tickCountdowns(const QStringList& remaining);
