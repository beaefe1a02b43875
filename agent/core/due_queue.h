#pragma once

#include "plan_matching.h"
#include "plan_record.h"

#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class Clock;
class PlanActions;
class PlanTable;

// The rows found due, carried out one by one, each read again first: a dialog opened by one
// row's action may have let the user edit or delete the next, and holds back no other row.
// A row is carried out at most once for one local second, even when the clock is set back.
class DueQueue : public QObject
{
    Q_OBJECT
public:
    // How long a firing is remembered against a clock set back.
    static constexpr qint64 kFiredMemorySeconds = 48 * 3600;

    struct DueRow
    {
        qint64 second; // local wall second
        PlanKind kind;
        qint64 rowId;
    };

    DueQueue(PlanTable& table, const Clock& clock, PlanActions& actions,
             std::function<WorkdayTest()> workdayTest, QObject* parent = nullptr);

    // Called after a one-off row of that kind was deleted once it fired.
    void setAfterRemoval(std::function<void(PlanKind)> afterRemoval) { m_afterRemoval = std::move(afterRemoval); }

    // Queues the row unless it was queued for that second before.
    void add(const DueRow& due);
    // That row was carried out in that second before (by an earlier run).
    void markCarried(qint64 second, qint64 rowId);
    // Whether the row was queued for that second, in the last kFiredMemorySeconds.
    bool wasQueued(qint64 second, qint64 rowId) const;
    // Carries out the queued rows. Throws when the table cannot be read; the row it was at
    // stays first in the queue.
    void fireAll();
    // Nothing queued fires any more; the rows stay in the table.
    void stop();
    // Whether a row was carried out since the last call.
    bool takeFired() { return std::exchange(m_firedSince, false); }

signals:
    // The row is taken up now, due at that local moment: carried out, or refused when it cannot
    // be as stored.
    void takingUp(const PlanRecord& row, const QDateTime& due);
    // A due row could not be carried out as stored (a shutdown delay that is no number).
    void planRefused(const QString& message);
    // Carrying out the rest later failed: the table could not be read.
    void failed(const QString& message);

private:
    // An action may open a dialog: the rows queued after it are then carried out from that
    // dialog's event loop, so no kind waits for another kind's dialog.
    void fireAllLater();
    void fireDue(const DueRow& due);
    void fire(const DueRow& due, const PlanRecord& row);

    PlanTable& m_table;
    const Clock& m_clock;
    PlanActions& m_actions;
    std::function<WorkdayTest()> m_workdayTest;
    std::function<void(PlanKind)> m_afterRemoval;
    // Local second → rows queued for it.
    std::map<qint64, std::vector<qint64>> m_queued;
    std::deque<DueRow> m_due;
    bool m_laterPosted = false;
    bool m_firedSince = false;
    bool m_stopped = false;
};
