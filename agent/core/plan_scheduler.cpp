#include "plan_scheduler.h"

#include "clock.h"
#include "holiday_calendar.h"
#include "plan_table.h"
#include "settings_file.h"
#include "time_texts.h"
#include "wall_clock_alarm.h"
#include "wall_seconds.h"

#include <QMetaObject>

#include <algorithm>

namespace {
std::size_t indexOf(PlanKind kind)
{
    return static_cast<std::size_t>(kind);
}
} // namespace

PlanScheduler::PlanScheduler(PlanTable& table, const SettingsFile& settings, const Clock& clock,
                             PlanActions& actions, std::unique_ptr<Alarm> alarm, QObject* parent)
    : QObject(parent), m_table(table), m_settings(settings), m_clock(clock),
      m_alarm(alarm ? std::move(alarm) : std::make_unique<WallClockAlarm>()),
      m_queue(table, clock, actions, [this] { return workdayTest(); })
{
    m_alarm->setObjectName(QStringLiteral("planTimer"));
    connect(m_alarm.get(), &Alarm::timeout, this, &PlanScheduler::tick);
    m_queue.setAfterRemoval([this](PlanKind kind) { oneOffRemoved(kind); });
    connect(&m_queue, &DueQueue::takingUp, this, &PlanScheduler::takingUp);
    connect(&m_queue, &DueQueue::planRefused, this, &PlanScheduler::planRefused);
    connect(&m_queue, &DueQueue::failed, this, &PlanScheduler::noteFailure);
}

qint64 PlanScheduler::nowSecond() const
{
    return WallSeconds::of(m_clock.now());
}

bool PlanScheduler::isArmed(PlanKind kind) const
{
    return m_armedAfter[indexOf(kind)].has_value();
}

bool PlanScheduler::anyArmed() const
{
    return std::ranges::any_of(m_armedAfter, [](const auto& armed) { return armed.has_value(); });
}

void PlanScheduler::arm(PlanKind kind)
{
    if (m_stopped)
        return;
    // A new row may fall due before the moment the scheduler meant to wake up.
    refreshWakeSeconds();
    armKind(kind);
    scheduleNextTick();
}

void PlanScheduler::armKind(PlanKind kind)
{
    if (isArmed(kind))
        return;
    const bool wasIdle = !anyArmed();
    const qint64 now = nowSecond();
    const qint64 startAfter = std::min(m_resumeAfter.value_or(now), now);
    if (wasIdle && !m_secondInScan)
        m_examined.startAfter(startAfter);
    // Like a timer started now: its first scan is of the next second.
    m_armedAfter[indexOf(kind)] = m_secondInScan.value_or(startAfter);
}

void PlanScheduler::disarm(PlanKind kind)
{
    m_armedAfter[indexOf(kind)].reset();
}

void PlanScheduler::armPlanTimers()
{
    if (m_stopped)
        return;
    // One row of each kind is enough to know it is there.
    QSet<QString> kinds;
    for (PlanKind kind : kAllPlanKinds)
        kinds.insert(planKindText(kind));
    const QSet<QString> present = m_table.kindsWithRows(kinds);
    refreshWakeSeconds();
    armKinds(present);
    scheduleNextTick();
}

void PlanScheduler::armPlanTimersFrom(const QDateTime& examinedThrough)
{
    m_resumeAfter = WallSeconds::of(examinedThrough);
    m_examined.examinedBefore(*m_resumeAfter);
    armPlanTimers();
    m_resumeAfter.reset();
    // The seconds since then are examined as soon as the event loop runs: those the catch-up
    // reaches fire late, the older ones are reported missed.
    if (anyArmed() && m_examined.last() < nowSecond()) {
        m_catchUpQueued = true;
        QMetaObject::invokeMethod(this, &PlanScheduler::tick, Qt::QueuedConnection);
    }
}

void PlanScheduler::rememberCarriedOut(const QList<RingLog::Entry>& carried)
{
    for (const RingLog::Entry& entry : carried)
        m_queue.markCarried(entry.wallSecond, entry.rowId);
}

bool PlanScheduler::carriedOut(qint64 rowId, qint64 wallSecond) const
{
    return m_queue.wasQueued(wallSecond, rowId);
}

QDateTime PlanScheduler::examinedThrough() const
{
    // Never behind a moment told before: not when the clock was set back, nor when this start's
    // clock is behind the moment an earlier run examined up to.
    if (!anyArmed() || !m_nextWake.isValid())
        return std::max(m_clock.now(), WallSeconds::local(m_examined.toldThroughLast()));
    if (m_catchUpQueued)
        return WallSeconds::local(m_examined.toldThroughLast());
    return WallSeconds::local(m_examined.toldThrough(nowSecond()));
}

void PlanScheduler::armKinds(const QSet<QString>& present)
{
    for (PlanKind kind : kAllPlanKinds) {
        if (present.contains(planKindText(kind)))
            armKind(kind);
    }
}

void PlanScheduler::replan()
{
    if (m_stopped)
        return;
    refreshWakeSeconds();
    scheduleNextTick();
}

void PlanScheduler::refreshWakeSeconds()
{
    // The rows read ahead may have changed as well.
    m_lookAheadStale = true;
    // Found again whenever the date changes (the scheduler wakes at midnight for that), so a
    // clock set back finds them too.
    m_wakeSeconds.refresh(m_table, m_clock.now().date(), workdayTest());
}

void PlanScheduler::scheduleNextTick(LookAhead lookAhead)
{
    if (!anyArmed()) {
        m_alarm->stop();
        m_nextWake = {};
        return;
    }
    // Sleep through the seconds that hold no row; a failed scan is tried again a second later.
    const qint64 now = nowSecond();
    qint64 next = now + 1;
    if (m_lastFailure.isEmpty()) {
        // Woken at midnight at the latest: the new date has seconds of its own.
        const qint64 nextMidnight = (now / WallSeconds::kPerDay + 1) * WallSeconds::kPerDay;
        next = m_wakeSeconds.nextInUse(next, std::min(now + kMaxSleepSeconds, nextMidnight));
    }
    m_examined.sleepUntil(now, next);
    qint64 wake = next;
    if (lookAhead == LookAhead::Yes && m_lastFailure.isEmpty()) {
        if (m_lookedAhead != next || m_lookAheadStale) {
            // The table changed or the second is new; what was said for a second stays said.
            const bool said = m_lookedAhead == next && m_soundAhead == SoundAhead::Said;
            m_lookedAhead = next;
            m_lookAheadStale = false;
            m_rowsAhead.reset();
            m_soundAhead = said ? SoundAhead::Said : soundsAt(next) ? SoundAhead::Pending : SoundAhead::None;
        }
        if (m_soundAhead == SoundAhead::Pending) {
            if (next - now > kSoundLeadSeconds) {
                wake = next - kSoundLeadSeconds;
            } else {
                m_soundAhead = SoundAhead::Said;
                emit soundAhead();
            }
        }
    }
    // The local moment of that date and time; in an hour skipped by daylight saving, Qt moves
    // it past the gap, and the catch-up examines what was skipped.
    m_nextWake = WallSeconds::local(wake).addMSecs(kAfterBoundaryMs);
    m_alarm->start(m_clock.now().msecsTo(m_nextWake));
}

void PlanScheduler::stop()
{
    m_stopped = true;
    m_queue.stop();
    for (auto& armed : m_armedAfter)
        armed.reset();
    m_alarm->stop();
    m_nextWake = {};
}

void PlanScheduler::tick()
{
    if (m_stopped)
        return;
    m_catchUpQueued = false;
    const qint64 now = nowSecond();
    const ExaminedSeconds::Wake wake = m_examined.wakeAt(now, kMaxCatchUpSeconds, anyArmed());
    if (wake.setBack) {
        // What fired there before is remembered by the queue.
        for (auto& armedAfter : m_armedAfter) {
            if (armedAfter && *armedAfter > m_examined.last())
                armedAfter = m_examined.last();
        }
    }
    // Which one-off rows can still fall due depends on the date.
    if (WallSeconds::dateOf(now) != m_wakeSeconds.day())
        refreshWakeSeconds();
    // Armed before anything else: an action or a report below may open a dialog, and its event
    // loop must keep every scan going. Looking ahead waits for the end: the rows read ahead
    // for this second are still to be scanned.
    if (anyArmed())
        scheduleNextTick(LookAhead::No);
    emit woke();

    // A tick that runs inside an action's dialog bumps the generation; the interrupted tick
    // then stops, since the inner one has already examined every second up to its own now.
    const quint64 generation = ++m_tickGeneration;
    if (wake.missed) {
        emit secondsMissed(WallSeconds::local(wake.missed->after), WallSeconds::local(wake.missed->through));
        if (generation != m_tickGeneration)
            return;
    }

    std::optional<QString> failure;
    while (generation == m_tickGeneration && m_examined.last() < now && anyArmed()) {
        const qint64 second = m_examined.advance();
        const std::optional<qint64> outerSecond = m_secondInScan;
        m_secondInScan = second;
        try {
            examineSecond(second);
            m_queue.fireAll();
            m_secondInScan = outerSecond;
        } catch (const std::exception& error) {
            m_secondInScan = outerSecond;
            // A locked table is normal with two writers: the next tick tries this second again,
            // and the rows that fired in it before the failure are not fired twice.
            m_examined.retry(second);
            failure = QString::fromStdString(error.what());
            break;
        }
    }

    const bool newFailure = failure && *failure != m_lastFailure;
    if (!failure && generation == m_tickGeneration)
        m_lastFailure.clear();
    else if (failure)
        m_lastFailure = *failure;
    if (generation == m_tickGeneration)
        scheduleNextTick();
    if (m_queue.takeFired())
        emit plansFired();
    if (newFailure)
        emit scanFailed(*failure);
}

WorkdayTest PlanScheduler::workdayTest() const
{
    // Read afresh at each match: the configuration program may have changed the work days.
    static const HolidayCalendar none;
    return [this](QDate day) {
        return Workdays::isWorkday(day, m_settings, m_holidays ? *m_holidays : none);
    };
}

bool PlanScheduler::soundsAt(qint64 second)
{
    const QDateTime moment = WallSeconds::fields(second);
    const WorkdayTest workday = workdayTest();
    try {
        // Kept for the scan of that second: one read of the table per wake-up, not two.
        m_rowsAhead = m_table.rowsAtTime(TimeTexts::timeText(moment.time()));
        for (const PlanRecord& row : *m_rowsAhead) {
            for (PlanKind kind : {PlanKind::Reminder, PlanKind::Countdown, PlanKind::Shutdown}) {
                if (row.kind == planKindText(kind) && isArmed(kind) && isDue(row, moment, workday))
                    return true;
            }
        }
    } catch (const std::exception&) {
        // Only the sound's head start is lost; the scan itself reports a table it cannot read.
    }
    return false;
}

void PlanScheduler::examineSecond(qint64 second)
{
    if (!m_wakeSeconds.inUse(second))
        return;
    const QDateTime moment = WallSeconds::fields(second);
    // The rows read while looking ahead to this second, unless the table changed since.
    const bool readAhead = m_rowsAhead && m_lookedAhead == second && !m_lookAheadStale;
    const QList<PlanRecord> candidates = readAhead ? *std::exchange(m_rowsAhead, std::nullopt)
                                                   : m_table.rowsAtTime(TimeTexts::timeText(moment.time()));
    if (candidates.isEmpty())
        return;

    const WorkdayTest workday = workdayTest();
    for (PlanKind kind : kAllPlanKinds) {
        const QString kindText = planKindText(kind);
        const auto& armedAfter = m_armedAfter[indexOf(kind)];
        if (!armedAfter || second <= *armedAfter)
            continue;
        for (const PlanRecord& row : candidates) {
            if (row.kind == kindText && isDue(row, moment, workday))
                m_queue.add({second, kind, row.id});
        }
    }
}

void PlanScheduler::noteFailure(const QString& failure)
{
    // The next tick, a second later, carries out what is left.
    const bool newFailure = failure != m_lastFailure;
    m_lastFailure = failure;
    scheduleNextTick();
    if (newFailure)
        emit scanFailed(failure);
}

void PlanScheduler::oneOffRemoved(PlanKind kind)
{
    // The seconds to wake for are not read again: a deletion only frees one, which costs at
    // most one idle wake-up, while reading them holds up the rest of this second. For the same
    // reason only the kinds whose answer can matter are asked for: the one that lost a row, and
    // those not armed, which armPlanTimers() would start; a kind armed stays armed.
    QSet<QString> asked{planKindText(kind)};
    for (PlanKind other : kAllPlanKinds) {
        if (!isArmed(other))
            asked.insert(planKindText(other));
    }
    const QSet<QString> present = m_table.kindsWithRows(asked);
    if (!present.contains(planKindText(kind)))
        disarm(kind);
    armKinds(present);
}
