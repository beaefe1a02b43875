/*
 * Computes the desktop clock's hand angles, the line each hand spans and the rectangle to repaint
 * around it. It also moves a saved window position back onto the primary screen when no screen
 * shows it.
 */
#include "clock_dial.h"

#include <QtMath>

#include <algorithm>

namespace ClockDial {

double hourAngle(QTime time)
{
    // Each hour is 30 degrees, moved on by the minutes and wrapped by fmod: 14:30 gives 435, so
    // 75.
    return std::fmod((time.hour() + time.minute() / 60.0) * 30.0, 360.0);
}

double minuteAngle(QTime time)
{
    return time.minute() * 6.0;
}

double secondAngle(QTime time)
{
    return time.second() * 6.0;
}

QLineF handLine(QPointF centre, double angle, const Hand& hand)
{
    const double radians = qDegreesToRadians(angle);
    // Zero degrees points up and the y axis grows downward, hence the negated cosine.
    const QPointF direction(std::sin(radians), -std::cos(radians));
    return {centre - direction * hand.back, centre + direction * hand.length};
}

QRect handBounds(QPointF centre, double angle, const Hand& hand)
{
    const QLineF line = handLine(centre, angle, hand);
    // Half the pen across, and a pixel more each side for the antialiased edge and rounding.
    const double margin = hand.width / 2 + 2;
    return QRectF(line.p1(), line.p2()).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

QPoint keepInView(QPoint stored, QSize size, const QList<QRect>& screens, const QRect& primary)
{
    const QRect window(stored, size);
    if (std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.intersects(window); }))
        return stored;
    // The max keeps the range valid when the window is wider than the screen, pinning it to the
    // left edge.
    const int x = std::clamp(stored.x(), primary.left(), std::max(primary.left(), primary.right() - size.width() + 1));
    const int y = std::clamp(stored.y(), primary.top(), std::max(primary.top(), primary.bottom() - size.height() + 1));
    return {x, y};
}

} // namespace ClockDial
