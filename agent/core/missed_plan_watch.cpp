#include "missed_plan_watch.h"

#include "plan_scheduler.h"
#include "plan_table.h"
#include "wall_seconds.h"

MissedPlanWatch::MissedPlanWatch(PlanTable& table, PlanScheduler& scheduler,
                                 const QString& dataFolder, QObject* parent)
    : QObject(parent), m_table(table), m_scheduler(scheduler), m_mark(dataFolder), m_log(dataFolder)
{
    m_saveTimer.setInterval(kSaveIntervalMs);
    m_saveTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_saveTimer, &QTimer::timeout, this, &MissedPlanWatch::save);
    connect(&m_scheduler, &PlanScheduler::secondsMissed, this, &MissedPlanWatch::secondsMissed);
    // A crash soon after a firing must not fire it again at the next start.
    connect(&m_scheduler, &PlanScheduler::plansFired, this, &MissedPlanWatch::save);
    connect(&m_scheduler, &PlanScheduler::takingUp, this, &MissedPlanWatch::takingUp);
}

void MissedPlanWatch::start()
{
    // Before the first scan: what an earlier run carried out is not carried out again.
    // The log is cut at an append once it has grown, not here: a start writes nothing to it.
    m_scheduler.rememberCarriedOut(m_log.read());
    if (const std::optional<QDateTime> examined = m_mark.read())
        m_scheduler.armPlanTimersFrom(*examined);
    else
        m_scheduler.armPlanTimers();
    save();
    m_saveTimer.start();
}

void MissedPlanWatch::save()
{
    // As an instant, fixed now: a local time kept would read differently once the zone changed,
    // and the moment would seem written when it is not.
    const QDateTime through = m_scheduler.examinedThrough().toUTC();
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
        // What rang is not missed: a run killed in the middle of a second carried some out.
        plans = MissedPlans::find(m_table, after, through, m_scheduler.workdayTest(),
                                  [this](qint64 rowId, qint64 wallSecond) { return m_scheduler.carriedOut(rowId, wallSecond); });
    } catch (const PlanTableError& error) {
        emit failed(error.message());
        return;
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

void MissedPlanWatch::takingUp(const PlanRecord& row, const QDateTime& due)
{
    // Written before the row is carried out: a crash right after it does not carry it out again,
    // and a refused row is not listed as missed.
    m_log.append({WallSeconds::of(due), row.id});
}
