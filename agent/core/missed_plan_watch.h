#pragma once

#include "examined_mark.h"
#include "missed_plans.h"
#include "ring_log.h"

#include <QObject>
#include <QTimer>

class Clock;
class PlanScheduler;
class PlanTable;

// Keeps the moment up to which the plans were examined, and finds what fell due while nothing
// examined them: before this start, during a sleep, across a jump of the clock. Nothing found
// missed is carried out; what was found once is not found again.
class MissedPlanWatch : public QObject
{
    Q_OBJECT
public:
    // A power cut loses at most this much of the moment examined.
    static constexpr int kSaveIntervalMs = 10 * 60 * 1000;

    MissedPlanWatch(PlanTable& table, PlanScheduler& scheduler, const QString& dataFolder,
                    QObject* parent = nullptr);

    // Arms the scheduler's scans from the moment the last run left, or from now on a first run.
    void start();
    // Writes the moment examined; the agent ends or the system goes to sleep.
    void save();
    // The user has seen them: the one-off rows among them are deleted, unless changed since
    // (they could never fire any more).
    void acknowledge(const QList<MissedPlan>& plans);

signals:
    void missed(const QList<MissedPlan>& plans);
    // The table was changed here: one-off rows deleted.
    void rowsDeleted();
    void failed(const QString& message);

private:
    void secondsMissed(const QDateTime& after, const QDateTime& through);
    // Before a row is carried out, the log says so.
    void takingUp(const PlanRecord& row, const QDateTime& due);

    PlanTable& m_table;
    PlanScheduler& m_scheduler;
    ExaminedMark m_mark;
    // What the file holds, in UTC: written again only when the moment moved on.
    QDateTime m_written;
    QTimer m_saveTimer;
    RingLog m_log;
};
