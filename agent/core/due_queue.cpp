#include "due_queue.h"

#include "clock.h"
#include "plan_actions.h"
#include "plan_table.h"
#include "shutdown_countdown.h"
#include "wall_seconds.h"

#include <QMetaObject>

#include <algorithm>

namespace {
const QString kReminderCaption = QStringLiteral("悦时电脑闹钟提醒：");
const QString kCountdownCaption = QStringLiteral("悦时电脑闹钟倒计时提醒：");
} // namespace

DueQueue::DueQueue(PlanTable& table, const Clock& clock, PlanActions& actions,
                   std::function<WorkdayTest()> workdayTest, QObject* parent)
    : QObject(parent), m_table(table), m_clock(clock), m_actions(actions), m_workdayTest(std::move(workdayTest))
{
}

void DueQueue::add(const DueRow& due)
{
    m_queued.erase(m_queued.begin(), m_queued.lower_bound(due.second - kFiredMemorySeconds));
    std::vector<qint64>& rows = m_queued[due.second];
    if (std::ranges::find(rows, due.rowId) != rows.end())
        return;
    rows.push_back(due.rowId);
    m_due.push_back(due);
}

void DueQueue::markCarried(qint64 second, qint64 rowId)
{
    std::vector<qint64>& rows = m_queued[second];
    if (std::ranges::find(rows, rowId) == rows.end())
        rows.push_back(rowId);
}

bool DueQueue::wasQueued(qint64 second, qint64 rowId) const
{
    const auto found = m_queued.find(second);
    return found != m_queued.end() && std::ranges::find(found->second, rowId) != found->second.end();
}

void DueQueue::stop()
{
    m_stopped = true;
    m_due.clear();
}

void DueQueue::fireAll()
{
    while (!m_due.empty() && !m_stopped) {
        const DueRow due = m_due.front();
        m_due.pop_front();
        if (!m_due.empty())
            fireAllLater();
        fireDue(due);
    }
}

void DueQueue::fireAllLater()
{
    // Runs only when an action's dialog spins an event loop before the rows after it fired.
    if (m_laterPosted)
        return;
    m_laterPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_laterPosted = false;
            try {
                fireAll();
            } catch (const std::exception& error) {
                emit failed(QString::fromStdString(error.what()));
            }
        },
        Qt::QueuedConnection);
}

void DueQueue::fireDue(const DueRow& due)
{
    std::optional<PlanRecord> row;
    try {
        row = m_table.find(due.rowId);
        if (!row || row->kind != planKindText(due.kind) ||
            !isDue(*row, WallSeconds::fields(due.second), m_workdayTest()))
            return;
    } catch (const std::exception&) {
        // The table or config.ini could not be read: not carried out yet, so it is the first to
        // be tried again.
        m_due.push_front(due);
        throw;
    }
    fire(due, *row);
}

void DueQueue::fire(const DueRow& due, const PlanRecord& row)
{
    const bool oneOff = isOneOff(row);
    // Caught up after its second: the window says when it was due.
    const std::optional<QTime> lateFrom = WallSeconds::of(m_clock.now()) > due.second
                                              ? std::optional(WallSeconds::fields(due.second).time())
                                              : std::nullopt;
    m_firedSince = true;
    emit takingUp(row, WallSeconds::local(due.second));
    if (due.kind == PlanKind::Shutdown) {
        // A delay that is no number is found before anything else: the row stays.
        const std::optional<int> delay = parseShutdownDelay(row.content);
        if (!delay) {
            emit planRefused(invalidShutdownDelayText(row.content));
            return;
        }
        // A one-off shutdown row is gone before the user is asked.
        if (oneOff)
            m_table.remove(row.id);
        m_actions.startShutdown(*delay, row.content, row.period);
        return;
    }
    switch (due.kind) {
    case PlanKind::Reminder:
        m_actions.showReminder(row.path, row.content, kReminderCaption, lateFrom);
        break;
    case PlanKind::Countdown:
        m_actions.showReminder(row.path, row.content, kCountdownCaption, lateFrom);
        break;
    case PlanKind::Launch:
        m_actions.openFile(row.path);
        break;
    case PlanKind::Shutdown:
        break;
    }
    if (oneOff) {
        m_table.remove(row.id);
        if (m_afterRemoval)
            m_afterRemoval(due.kind);
    }
}
