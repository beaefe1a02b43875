#include "missed_plan_watch.h"

#include "plan_scheduler.h"
#include "plan_table.h"

MissedPlanWatch::MissedPlanWatch(PlanTable& table, PlanScheduler& scheduler,
                                 const QString& dataFolder, QObject* parent)
    : QObject(parent), m_table(table), m_scheduler(scheduler), m_mark(dataFolder)
{
    m_saveTimer.setInterval(kSaveIntervalMs);
    m_saveTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_saveTimer, &QTimer::timeout, this, &MissedPlanWatch::save);
    connect(&m_scheduler, &PlanScheduler::secondsMissed, this, &MissedPlanWatch::secondsMissed);
    // A crash soon after a firing must not fire it again at the next start.
    connect(&m_scheduler, &PlanScheduler::plansFired, this, &MissedPlanWatch::save);
    connect(&m_scheduler, &PlanScheduler::carryingOut, this, &MissedPlanWatch::carryingOut);
}

void MissedPlanWatch::start()
{
    if (const std::optional<QDateTime> examined = m_mark.read()) {
        m_resumedAfter = *examined;
        m_carriedBefore = m_mark.readCarried();
        m_scheduler.armPlanTimersFrom(*examined, m_carriedBefore);
    } else {
        m_scheduler.armPlanTimers();
    }
    save();
    m_saveTimer.start();
}

void MissedPlanWatch::save()
{
    const QDateTime through = m_scheduler.examinedThrough();
    if (through == m_written)
        return;
    // A data folder that cannot be written was reported at start; the plans run on.
    if (m_mark.write(through))
        m_written = through;
}

void MissedPlanWatch::secondsMissed(const QDateTime& after, const QDateTime& through)
{
    QList<MissedPlan> plans;
    try {
        plans = MissedPlans::find(m_table, after, through, m_scheduler.workdayTest());
    } catch (const PlanTableError& error) {
        emit failed(error.message());
        return;
    }
    // What the last run carried out just before it ended is not missed.
    if (after == m_resumedAfter && !m_carriedBefore.isEmpty()) {
        const QDateTime first = after.addSecs(1);
        const WorkdayTest workday = m_scheduler.workdayTest();
        for (auto plan = plans.begin(); plan != plans.end();) {
            if (!m_carriedBefore.contains(plan->row.id) || !isDue(plan->row, first, workday)) {
                ++plan;
            } else if (--plan->times == 0) {
                plan = plans.erase(plan);
            } else {
                ++plan;
            }
        }
    }
    // Shown once: a crash after this does not show them again.
    save();
    if (!plans.isEmpty())
        emit missed(plans);
}

void MissedPlanWatch::acknowledge(const QList<MissedPlan>& plans)
{
    bool deleted = false;
    try {
        for (const MissedPlan& plan : plans) {
            if (!isOneOff(plan.row) || m_table.find(plan.row.id) != plan.row)
                continue;
            deleted = m_table.remove(plan.row.id) || deleted;
        }
    } catch (const PlanTableError& error) {
        emit failed(error.message());
    }
    if (deleted)
        emit rowsDeleted();
}

void MissedPlanWatch::carryingOut(const PlanRecord& row, const QDateTime& due)
{
    if (due != m_carryingSecond) {
        m_carryingSecond = due;
        m_carried.clear();
    }
    m_carried << row.id;
    // After the clock was set back the mark may lie ahead: a start then goes on from its own
    // time and examines this second no more.
    const QDateTime before = due.addSecs(-1);
    if (m_written.isValid() && m_written > before)
        return;
    if (m_mark.write(before, m_carried))
        m_written = before;
}
