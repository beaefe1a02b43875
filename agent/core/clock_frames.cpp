#include "clock_frames.h"

#include <algorithm>
#include <cstdlib>

namespace ClockFrames {

Plan plan(const QDateTime& now, qint64 serverAheadMs, const Queued& queued)
{
    Plan result;
    result.queued = queued;
    Queued& last = result.queued;
    if (last.throughMs != 0 && std::abs(serverAheadMs - last.serverAheadMs) > kClockMovedMs) {
        result.dropQueued = true;
        last.throughMs = 0;
    }
    last.serverAheadMs = serverAheadMs;

    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 fromMs = std::max(nowMs - nowMs % 1000 + 1000, last.throughMs + 1000);
    const qint64 throughMs = ((nowMs + kPlanAheadSeconds * 1000) / 60000 + 1) * 60000 - 1000;
    for (qint64 atMs = fromMs; atMs <= throughMs; atMs += 1000) {
        const QTime time = now.addMSecs(atMs - nowMs).time();
        const QTime shown(time.hour(), time.minute(), time.second());
        const QTime minute(time.hour(), time.minute());
        // After a plan come late (held up past its moment) the window still shows the last
        // second queued, perhaps of another minute: painted whole.
        const bool follows = last.throughMs != 0 && atMs == last.throughMs + 1000;
        const bool newGround = !follows || minute != last.minute;
        // The grounds take turns: the one frames still waiting show is never painted over.
        if (newGround)
            last.ground = 1 - last.ground;
        result.frames.append({atMs + serverAheadMs, shown, last.ground, newGround});
        last.throughMs = atMs;
        last.minute = minute;
    }
    // A little before the last second queued.
    result.nextPlanMs = throughMs - (kPlanAheadSeconds - 1) * 1000 + 2;
    return result;
}

} // namespace ClockFrames
