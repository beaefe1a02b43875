#include "clear_placement.h"

#include <algorithm>

namespace ClearPlacement {

QPoint place(const QRect& area, const QSize& size, const QPoint& preferred, const QList<QRect>& taken)
{
    const auto fitsIn = [&](QPoint corner) {
        // Inside the area as far as it can be: a window larger than the area keeps its corner.
        const int x = std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
        const int y = std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
        return QPoint(x, y);
    };
    const auto covered = [&](QPoint corner) {
        const QRect rect(corner, size);
        qint64 pixels = 0;
        for (const QRect& other : taken) {
            const QRect both = other.intersected(rect);
            pixels += qint64(both.width()) * both.height();
        }
        return pixels;
    };
    const QPoint start = fitsIn(preferred);
    // Beside each window taken, on each of its four sides, in line with the preferred place;
    // and the corners of the area, for a screen too small to leave any place free.
    QList<QPoint> candidates{start};
    for (const QRect& other : taken) {
        candidates << QPoint(other.left() - kGap - size.width(), start.y())
                   << QPoint(other.right() + 1 + kGap, start.y())
                   << QPoint(start.x(), other.top() - kGap - size.height())
                   << QPoint(start.x(), other.bottom() + 1 + kGap);
    }
    candidates << area.topLeft() << area.topRight() << area.bottomLeft() << area.bottomRight();
    QPoint best = start;
    qint64 bestCovered = covered(start);
    for (const QPoint& candidate : std::as_const(candidates)) {
        const QPoint corner = fitsIn(candidate);
        const qint64 pixels = covered(corner);
        if (pixels < bestCovered ||
            (pixels == bestCovered && (corner - start).manhattanLength() < (best - start).manhattanLength())) {
            best = corner;
            bestCovered = pixels;
        }
    }
    return best;
}

} // namespace ClearPlacement
