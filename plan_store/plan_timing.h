#pragma once

#include <QtGlobal>

namespace PlanTiming {

// How far back the agent still fires a plan whose second it did not examine in time (a late
// tick, a short suspend). Until a countdown is this far past, it is the agent's to fire.
inline constexpr qint64 kMaxCatchUpSeconds = 300;

} // namespace PlanTiming
