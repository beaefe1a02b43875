#include "examined_seconds.h"

#include <algorithm>

void ExaminedSeconds::examinedBefore(qint64 second)
{
    m_highWater = std::max(m_highWater, second);
}

qint64 ExaminedSeconds::through(qint64 now) const
{
    // The seconds the last plan sleeps through hold no row; those after `now` are yet to come.
    return std::max(m_last, std::min(m_quietThrough, now));
}

qint64 ExaminedSeconds::toldThrough(qint64 now) const
{
    return std::max(through(now), m_highWater);
}

qint64 ExaminedSeconds::toldThroughLast() const
{
    return std::max(m_last, m_highWater);
}

void ExaminedSeconds::sleepUntil(qint64 now, qint64 next)
{
    if (std::max(m_last, m_quietThrough) >= now)
        m_quietThrough = next - 1;
}

ExaminedSeconds::Wake ExaminedSeconds::wakeAt(qint64 now, qint64 catchUpSeconds, bool anyArmed)
{
    Wake wake;
    // A wake-up on time, or early: what the plan slept through was examined.
    m_last = through(now);
    if (now < m_last) {
        // Set back: start again from the new time. Nothing up to the latest second examined is
        // ever reported missed.
        m_highWater = std::max(m_highWater, m_last);
        m_last = now - 1;
        m_quietThrough = m_last;
        wake.setBack = true;
    }
    const qint64 catchUpAfter = now - catchUpSeconds;
    if (m_last < catchUpAfter && anyArmed) {
        const qint64 missedAfter = std::max(m_last, m_highWater);
        if (missedAfter < catchUpAfter)
            wake.missed = Gap{missedAfter, catchUpAfter};
    }
    m_last = std::max(m_last, catchUpAfter);
    return wake;
}

void ExaminedSeconds::retry(qint64 second)
{
    m_last = std::min(m_last, second - 1);
}
