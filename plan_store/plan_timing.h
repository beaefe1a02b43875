#pragma once

#include <QtGlobal>

namespace PlanTiming {

// How far back the agent still fires a plan whose second it did not examine in time (a late
// tick, a short suspend). Until a countdown is this far past, it is the agent's to fire.
inline constexpr qint64 kMaxCatchUpSeconds = 300;

// How long before a sound falls due (a reminder, a shutdown's chime, the spoken time) the agent
// starts its sound process, so the sound is not held up by the process's start.
inline constexpr qint64 kSoundLeadSeconds = 5;

} // namespace PlanTiming
