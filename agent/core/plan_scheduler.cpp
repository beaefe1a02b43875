#include "plan_scheduler.h"

#include "clock.h"
#include "holiday_calendar.h"
#include "plan_actions.h"
#include "plan_matching.h"
#include "plan_table.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "shutdown_countdown.h"
#include "time_texts.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

const QString kReminderCaption = QStringLiteral("悦时电脑闹钟提醒：");
const QString kCountdownCaption = QStringLiteral("悦时电脑闹钟倒计时提醒：");

// The local date and time read as if it were UTC: one number for each date and time text,
// whatever the zone's offset does meanwhile.
qint64 wallSecond(const QDateTime& moment)
{
    return QDateTime(moment.date(), moment.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime wallMoment(qint64 second)
{
    return QDateTime::fromSecsSinceEpoch(second, Qt::UTC);
}

std::size_t indexOf(PlanKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

PlanScheduler::PlanScheduler(PlanTable& table, const SettingsFile& settings, const Clock& clock,
                             PlanActions& actions, QObject* parent)
    : QObject(parent), m_table(table), m_settings(settings), m_clock(clock), m_actions(actions)
{
    m_alarm.setObjectName(QStringLiteral("planTimer"));
    connect(&m_alarm, &WallClockAlarm::timeout, this, &PlanScheduler::tick);
}

qint64 PlanScheduler::nowSecond() const
{
    return wallSecond(m_clock.now());
}

bool PlanScheduler::isArmed(PlanKind kind) const
{
    return m_armedAfter[indexOf(kind)].has_value();
}

bool PlanScheduler::anyArmed() const
{
    for (const auto& armed : m_armedAfter) {
        if (armed)
            return true;
    }
    return false;
}

void PlanScheduler::arm(PlanKind kind)
{
    if (m_stopped)
        return;
    // A new row may fall due before the moment the scheduler meant to wake up.
    refreshTimesInUse();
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
        m_lastExamined = startAfter;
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
    refreshTimesInUse();
    armKinds(present);
    scheduleNextTick();
}

void PlanScheduler::armPlanTimersFrom(const QDateTime& examinedThrough)
{
    m_resumeAfter = wallSecond(examinedThrough);
    // An earlier run examined up to there, even when this start's clock is behind it.
    m_highWater = std::max(m_highWater, *m_resumeAfter);
    armPlanTimers();
    m_resumeAfter.reset();
    // The seconds since then are examined as soon as the event loop runs: those the catch-up
    // reaches fire late, the older ones are reported missed.
    if (anyArmed() && m_lastExamined < nowSecond()) {
        m_catchUpQueued = true;
        QMetaObject::invokeMethod(this, &PlanScheduler::tick, Qt::QueuedConnection);
    }
}

QDateTime PlanScheduler::examinedThrough() const
{
    const auto local = [](qint64 second) {
        const QDateTime wall = wallMoment(second);
        return QDateTime(wall.date(), wall.time());
    };
    // Never behind a moment told before: not when the clock was set back, nor when this start's
    // clock is behind the moment an earlier run examined up to.
    if (!anyArmed() || !m_nextWake.isValid())
        return std::max(m_clock.now(), local(std::max(m_lastExamined, m_highWater)));
    if (m_catchUpQueued)
        return local(std::max(m_lastExamined, m_highWater));
    return local(std::max(examinedOrQuietThrough(nowSecond()), m_highWater));
}

qint64 PlanScheduler::examinedOrQuietThrough(qint64 now) const
{
    // The seconds the last plan sleeps through hold no row; those after `now` are yet to come.
    return std::max(m_lastExamined, std::min(m_quietThrough, now));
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
    refreshTimesInUse();
    scheduleNextTick();
}

void PlanScheduler::refreshTimesInUse()
{
    // Only the rows that can fall due today are worth waking for; yesterday's too, since the
    // catch-up may reach back over midnight. The seconds are found again whenever the date
    // changes (the scheduler wakes at midnight for that), so a clock set back finds them too.
    const QDate today = m_clock.now().date();
    const QDate yesterday = today.addDays(-1);
    DaySeconds inUseToday;
    DaySeconds inUseYesterday;
    // The rows read ahead may have changed as well.
    m_lookAheadStale = true;
    try {
        const WorkdayTest workday = workdayTest();
        const bool workToday = workday(today);
        const bool workYesterday = workday(yesterday);
        const auto knownWorkday = [&](QDate day) { return day == today ? workToday : workYesterday; };
        m_table.forEachTimingOn({today, yesterday}, workToday || workYesterday, [&](const PlanRecord& row) {
            const std::optional<QTime> time = TimeTexts::parseTime(row.time);
            if (!time)
                return;
            const std::size_t second = static_cast<std::size_t>(time->msecsSinceStartOfDay() / 1000);
            if (canFallDueOn(row, today, knownWorkday))
                inUseToday.set(second);
            if (canFallDueOn(row, yesterday, knownWorkday))
                inUseYesterday.set(second);
        });
        m_timesInUseDay = today;
    } catch (const std::exception&) {
        // The table or config.ini unreadable for now: every second is worth a scan, and the
        // scans report the failure and try again.
        m_timesInUseDay = {};
    }
    m_timesInUse = inUseToday;
    m_timesInUseYesterday = inUseYesterday;
}

bool PlanScheduler::timeInUse(qint64 second) const
{
    const qint64 dayNumber = second >= 0 ? second / kSecondsPerDay : (second + 1) / kSecondsPerDay - 1;
    const std::size_t ofDay = static_cast<std::size_t>(second - dayNumber * kSecondsPerDay);
    const QDate day = QDate(1970, 1, 1).addDays(dayNumber);
    if (!m_timesInUseDay.isValid())
        return true;
    if (day == m_timesInUseDay)
        return m_timesInUse.test(ofDay);
    if (day == m_timesInUseDay.addDays(-1))
        return m_timesInUseYesterday.test(ofDay);
    // Another date: until the seconds are found for it, every second is examined.
    return true;
}

void PlanScheduler::scheduleNextTick(LookAhead lookAhead)
{
    if (!anyArmed()) {
        m_alarm.stop();
        m_nextWake = {};
        return;
    }
    // Sleep through the seconds that hold no row; a failed scan is tried again a second later.
    const qint64 now = nowSecond();
    qint64 next = now + 1;
    if (m_lastFailure.isEmpty()) {
        // Woken at midnight at the latest: the new date has seconds of its own.
        const qint64 nextMidnight = (now / kSecondsPerDay + 1) * kSecondsPerDay;
        const qint64 latest = std::min(now + kMaxSleepSeconds, nextMidnight);
        while (next < latest && !timeInUse(next))
            ++next;
    }
    // The seconds slept through count as examined, but only joined to those examined: a plan made
    // while a wake-up is overdue (a suspend, the clock set forward) leaves the gap unexamined.
    if (std::max(m_lastExamined, m_quietThrough) >= now)
        m_quietThrough = next - 1;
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
    const QDateTime wall = wallMoment(wake);
    // The local moment of that date and time; in an hour skipped by daylight saving, Qt moves
    // it past the gap, and the catch-up examines what was skipped.
    m_nextWake = QDateTime(wall.date(), wall.time()).addMSecs(kAfterBoundaryMs);
    m_alarm.start(m_clock.now().msecsTo(m_nextWake));
}

void PlanScheduler::stop()
{
    m_stopped = true;
    m_due.clear();
    for (auto& armed : m_armedAfter)
        armed.reset();
    m_alarm.stop();
    m_nextWake = {};
}

void PlanScheduler::tick()
{
    if (m_stopped)
        return;
    m_catchUpQueued = false;
    const qint64 now = nowSecond();
    // A wake-up on time, or early: what the plan slept through was examined.
    m_lastExamined = examinedOrQuietThrough(now);
    // Which one-off rows can still fall due depends on the date.
    if (wallMoment(now).date() != m_timesInUseDay)
        refreshTimesInUse();
    // Armed before anything else: an action or a report below may open a dialog, and its event
    // loop must keep every scan going. Looking ahead waits for the end: the rows read ahead
    // for this second are still to be scanned.
    if (anyArmed())
        scheduleNextTick(LookAhead::No);

    // A tick that runs inside an action's dialog bumps the generation; the interrupted tick
    // then stops, since the inner one has already examined every second up to its own now.
    const quint64 generation = ++m_tickGeneration;
    if (now < m_lastExamined) {
        // Set back: start again from the new time. What fired there before is remembered, and
        // nothing up to the latest second examined is ever reported missed.
        m_highWater = std::max(m_highWater, m_lastExamined);
        m_lastExamined = now - 1;
        m_quietThrough = m_lastExamined;
        for (auto& armedAfter : m_armedAfter) {
            if (armedAfter && *armedAfter > m_lastExamined)
                armedAfter = m_lastExamined;
        }
    }
    const qint64 catchUpAfter = now - kMaxCatchUpSeconds;
    if (m_lastExamined < catchUpAfter && anyArmed()) {
        const qint64 missedAfter = std::max(m_lastExamined, m_highWater);
        m_lastExamined = catchUpAfter;
        if (missedAfter < catchUpAfter) {
            const QDateTime after = wallMoment(missedAfter);
            const QDateTime through = wallMoment(catchUpAfter);
            emit secondsMissed(QDateTime(after.date(), after.time()), QDateTime(through.date(), through.time()));
        }
    }
    m_lastExamined = std::max(m_lastExamined, catchUpAfter);
    if (generation != m_tickGeneration)
        return;
    m_firedInTick = false;

    std::optional<QString> failure;
    while (generation == m_tickGeneration && m_lastExamined < now && anyArmed()) {
        const qint64 second = ++m_lastExamined;
        const std::optional<qint64> outerSecond = m_secondInScan;
        m_secondInScan = second;
        try {
            examineSecond(second);
            fireDueRows();
            m_secondInScan = outerSecond;
        } catch (const std::exception& error) {
            m_secondInScan = outerSecond;
            // A locked table is normal with two writers: the next tick tries this second again,
            // and the rows that fired in it before the failure are not fired twice.
            m_lastExamined = std::min(m_lastExamined, second - 1);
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
    if (std::exchange(m_firedInTick, false))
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
    const QDateTime moment = wallMoment(second);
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

bool PlanScheduler::markFired(qint64 second, qint64 rowId)
{
    m_fired.erase(m_fired.begin(), m_fired.lower_bound(second - kFiredMemorySeconds));
    std::vector<qint64>& rows = m_fired[second];
    if (std::ranges::find(rows, rowId) != rows.end())
        return false;
    rows.push_back(rowId);
    return true;
}

void PlanScheduler::examineSecond(qint64 second)
{
    if (!timeInUse(second))
        return;
    const QDateTime moment = wallMoment(second);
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
            if (row.kind == kindText && isDue(row, moment, workday) && markFired(second, row.id))
                m_due.push_back({second, kind, row.id});
        }
    }
}

void PlanScheduler::fireDueRows()
{
    while (!m_due.empty() && !m_stopped) {
        const DueRow due = m_due.front();
        m_due.pop_front();
        if (!m_due.empty())
            fireDueRowsLater();
        fireDue(due);
    }
}

void PlanScheduler::fireDueRowsLater()
{
    // Runs only when an action's dialog spins an event loop before the rows after it fired.
    if (m_fireLaterPosted)
        return;
    m_fireLaterPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fireLaterPosted = false;
            try {
                fireDueRows();
            } catch (const std::exception& error) {
                noteFailure(QString::fromStdString(error.what()));
            }
        },
        Qt::QueuedConnection);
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

void PlanScheduler::fireDue(const DueRow& due)
{
    // Read again: a dialog opened by an earlier action may have let the user edit or delete it.
    std::optional<PlanRecord> row;
    try {
        row = m_table.find(due.rowId);
        if (!row || row->kind != planKindText(due.kind) || !isDue(*row, wallMoment(due.second), workdayTest()))
            return;
    } catch (const std::exception&) {
        // The table or config.ini could not be read: not carried out yet, so it is the first to
        // be tried again.
        m_due.push_front(due);
        throw;
    }
    fire(due, *row);
}

void PlanScheduler::fire(const DueRow& due, const PlanRecord& row)
{
    m_firedInTick = true;
    const bool oneOff = isOneOff(row);
    const PlanKind kind = due.kind;
    // Caught up after its second: the window says when it was due.
    const std::optional<QTime> lateFrom =
        nowSecond() > due.second ? std::optional(wallMoment(due.second).time()) : std::nullopt;
    switch (kind) {
    case PlanKind::Reminder:
        m_actions.showReminder(row.path, row.content, kReminderCaption, lateFrom);
        break;
    case PlanKind::Countdown:
        m_actions.showReminder(row.path, row.content, kCountdownCaption, lateFrom);
        break;
    case PlanKind::Launch:
        m_actions.openFile(row.path);
        break;
    case PlanKind::Shutdown: {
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
    }
    if (oneOff) {
        m_table.remove(row.id);
        // The kind's timer stops and ArmPlanTimers starts it again: it goes on exactly when
        // rows of its kind remain, and the rest of this second's rows are still examined. The
        // seconds in use are not read again: a deletion only frees one, which costs at most
        // one idle wake-up, while reading them holds up the rest of this second. For the same
        // reason only the kinds whose answer can matter are asked for: the one that lost a row,
        // and those not armed, which ArmPlanTimers would start; a kind armed stays armed.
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
}
