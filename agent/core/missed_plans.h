#pragma once

#include "plan_matching.h"
#include "plan_record.h"

#include <QDateTime>
#include <QList>

class PlanTable;

// A row that fell due while nothing could carry it out.
struct MissedPlan
{
    PlanRecord row;
    PlanKind kind = PlanKind::Reminder;
    // How often it fell due in the gap, and the latest of those local moments.
    int times = 0;
    QDateTime last;
};

namespace MissedPlans {

// Further back than this, nothing is looked for.
inline constexpr int kLookBackDays = 31;

// The rows that fell due at a local moment after `after` up to `through` (at most kLookBackDays
// before `through`), by the rules the scans fire by. In table order.
// rang(rowId, wallSecond): whether the row was carried out at that local moment (read as if it
// were UTC) after all; those moments are left out.
using CarriedOutTest = std::function<bool(qint64 rowId, qint64 wallSecond)>;
QList<MissedPlan> find(const PlanTable& table, const QDateTime& after, const QDateTime& through,
                       const WorkdayTest& isWorkday, const CarriedOutTest& rang = {});

// Launch and shutdown rows are never carried out late.
bool wasNotRun(PlanKind kind);

// What the window shows of one: "12月11日 8:30", "闹钟", the text or path, and how it went
// ("未执行", "错过 3 次，最近一次 12月11日 8:30").
QString momentText(const QDateTime& moment);
QString kindText(PlanKind kind);
QString whatText(const MissedPlan& plan);
QString stateText(const MissedPlan& plan);

} // namespace MissedPlans
