#pragma once

#include "next_run.h"
#include "plan_matching.h"

#include <QDateTime>

#include <functional>
#include <optional>

class Clock;
class PlanTable;
class SettingsFile;
class SleepWaker;

// Keeps the computer's wake-up at the next moment a reminder, countdown or launch row falls due,
// by the rule the scheduler fires by, while [config] WakeFromSleep is on. Shutdown rows never
// wake the computer. The scheduler's own alarm fires in the same second, so the plan rings as
// it would have awake.
class PlanWake
{
public:
    // The longest stretch of days off, 春节 or 国庆 with their weekends, is under ten.
    static constexpr int kLookAheadDays = 14;

    PlanWake(const PlanTable& table, const SettingsFile& settings, const Clock& clock, SleepWaker& waker,
             std::function<WorkdayTest()> workdays);

    // Finds the moment again and sets the wake-up to it, or clears it. FIRST, when given, is the
    // first plan of any kind found a moment ago: unless it is a shutdown, it is the moment, and
    // the table is not walked twice when a plan has fired.
    void update(const std::optional<NextRun::Planned>* first = nullptr);
    // After a wake-up of the scheduler: updates only when the moment set has come, the date
    // changed, the clock went back, or a moment beyond the waker's reach came within it.
    void updateIfStale(const std::optional<NextRun::Planned>* first = nullptr);
    // The moment the wake-up is set to, in Unix time: a local time would move with the zone.
    std::optional<qint64> wakesAt() const { return m_wakesAt; }
    // After a resume: whether the computer woke for a plan (the moment set came, at most the
    // catch-up ago).
    bool wokeForPlan() const;

private:
    std::optional<QDateTime> nextMoment(const QDateTime& now, const std::optional<NextRun::Planned>* first) const;

    const PlanTable& m_table;
    const SettingsFile& m_settings;
    const Clock& m_clock;
    SleepWaker& m_waker;
    std::function<WorkdayTest()> m_workdays;
    std::optional<qint64> m_wakesAt;
    // When the last update ran, and when the next is due at the latest (UTC instants).
    QDateTime m_updatedAt;
    QDateTime m_staleAt;
};
