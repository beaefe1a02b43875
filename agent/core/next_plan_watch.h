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
    NextPlanWatch(const PlanTable& table, const Clock& clock, std::function<NextRun::Days()> days);

    // Finds the next plan again; true when the text changed.
    bool update();
    // After a wake-up of the scheduler: updates only when the plan's moment or the next midnight
    // has come, or the clock went back.
    bool updateIfStale();
    QString text() const { return m_text; }

private:
    const PlanTable& m_table;
    const Clock& m_clock;
    std::function<NextRun::Days()> m_days;
    QString m_text = NextRun::kNothingPlanned;
    // UTC instants: the zone may change between.
    QDateTime m_updatedAt;
    QDateTime m_staleAt;
};
