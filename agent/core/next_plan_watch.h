#pragma once

#include "next_run.h"

#include <QDateTime>
#include <QString>

#include <functional>

class Clock;
class PlanTable;

// What the tray says of the next plan of any kind ("下一个计划：明天 8:30 起床"), by the rule the
// scheduler fires by. Found again on each change the owner sees, and at a wake-up of the
// scheduler once that plan's moment or midnight has come.
class NextPlanWatch
{
public:
    NextPlanWatch(const PlanTable& table, const Clock& clock, std::function<WorkWeek()> workWeek);

    // Finds the next plan again; true when the text changed.
    bool update();
    // After a wake-up of the scheduler: whether the plan's moment or the next midnight has come,
    // or the clock went back, so that it must be found again.
    bool isStale() const;
    QString text() const { return m_text; }
    // The plan the last update found, or null when it could not read the table.
    const std::optional<NextRun::Planned>* planned() const { return m_known ? &m_planned : nullptr; }

private:
    const PlanTable& m_table;
    const Clock& m_clock;
    std::function<WorkWeek()> m_workWeek;
    QString m_text = NextRun::kNothingPlanned;
    std::optional<NextRun::Planned> m_planned;
    bool m_known = false;
    // UTC instants: the zone may change between.
    QDateTime m_updatedAt;
    QDateTime m_staleAt;
};
