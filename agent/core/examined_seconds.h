#pragma once

#include <QtGlobal>

#include <optional>

// Which local wall seconds the scheduler has examined: the last one, the seconds its current
// sleep passes over (they hold no row), and the latest ever examined, here or by an earlier
// run. Whatever the clock does afterwards, nothing up to that latest second is reported missed.
class ExaminedSeconds
{
public:
    // Unexamined seconds after `after` up to `through`, beyond what the catch-up reaches.
    struct Gap
    {
        qint64 after;
        qint64 through;
    };
    struct Wake
    {
        // The clock went back: the seconds examined start again from the new time.
        bool setBack = false;
        std::optional<Gap> missed;
    };

    qint64 last() const { return m_last; }
    // The scans start (again) after that second.
    void startAfter(qint64 second) { m_last = second; }
    // An earlier run examined up to there, even when this start's clock is behind it.
    void examinedBefore(qint64 second);
    // Examined, or slept over quietly, up to `now`.
    qint64 through(qint64 now) const;
    // What may be told outside: never behind a moment told before.
    qint64 toldThrough(qint64 now) const;
    qint64 toldThroughLast() const;

    // The next wake-up is planned for `next`: the seconds before it hold no row. They count
    // only joined to those examined: a plan made while a wake-up is overdue (a suspend, the
    // clock set forward) leaves the gap unexamined.
    void sleepUntil(qint64 now, qint64 next);
    // A wake-up at `now`: what was slept over counts as examined, a clock set back starts the
    // count again, and a gap longer than the catch-up leaves its older seconds unexamined.
    Wake wakeAt(qint64 now, qint64 catchUpSeconds, bool anyArmed);
    // The next second to examine.
    qint64 advance() { return ++m_last; }
    // That second could not be examined: the next wake-up tries it again.
    void retry(qint64 second);

private:
    qint64 m_last = 0;
    qint64 m_quietThrough = 0;
    qint64 m_highWater = 0;
};
