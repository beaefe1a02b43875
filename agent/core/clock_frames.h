#pragma once

#include <QDateTime>
#include <QList>
#include <QTime>

// The desktop clock's seconds as frames queued on the X server, planned apart from the server
// and from painting: which seconds, at which moment of the server's clock, over which of the
// two grounds (the face of a minute, each as large as the window).
namespace ClockFrames {

// The next minute's frames are queued this long before it: late enough that the queue holds
// little more than one minute, early enough that a busy moment does not make them late.
inline constexpr int kPlanAheadSeconds = 2;
// More than this between the wall clock and the server's means the wall clock was set, or the
// machine slept: the frames waiting were timed wrong.
inline constexpr qint64 kClockMovedMs = 100;

// What waits on the server.
struct Queued
{
    qint64 throughMs = 0;     // the wall clock's moment of the last frame queued; 0 when none
    qint64 serverAheadMs = 0; // the server's clock less the wall clock, as it was timed
    QTime minute;             // the minute that frame shows
    int ground = 0;           // the ground painted last
};

struct Frame
{
    qint64 serverMs; // when the server shows it, on its own clock
    QTime shown;     // the second shown, whole
    int ground;      // 0 or 1
    // The ground is painted anew with the minute of `shown` just before this frame is queued,
    // and the frame covers the whole window: a minute begins, or the frame follows none queued.
    bool newGround;
};

struct Plan
{
    bool dropQueued = false; // the frames waiting were timed by a wall clock since set
    QList<Frame> frames;
    Queued queued;         // what waits once these are queued
    qint64 nextPlanMs = 0; // when to plan again, on the wall clock
};

// The frames from the second after `now` (or after the last one queued) to the end of the
// minute that holds the moment of the next plan: the rest of this minute, or all of the next
// one. The seconds are counted on the wall clock's milliseconds, where a change of zone moves
// nothing; the time shown is `now`'s zone. A new ground never takes the place of the one that
// frames still waiting show, whatever minutes a change of zone puts side by side.
Plan plan(const QDateTime& now, qint64 serverAheadMs, const Queued& queued);

} // namespace ClockFrames
