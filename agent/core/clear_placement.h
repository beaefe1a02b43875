#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of the agent goes so that it covers no other window of the agent: the reminder
// window stays on top, and a box or list beneath it would be out of reach.
namespace ClearPlacement {

// The space left between two windows placed side by side.
inline constexpr int kGap = 8;

// The top-left corner for a window of `size` inside `area`: `preferred` when that covers none
// of `taken`, else the free place nearest to it beside one of them; where the area has no free
// place, the one that covers least of them.
QPoint place(const QRect& area, const QSize& size, const QPoint& preferred, const QList<QRect>& taken);

} // namespace ClearPlacement
