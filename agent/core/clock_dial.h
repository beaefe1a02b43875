#pragma once

#include <QLineF>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTime>

// The geometry of the desktop clock, apart from its painting.
namespace ClockDial {

struct Hand
{
    double length; // in front of the centre
    double back;   // behind it
    double width;
};

inline constexpr Hand kHourHand{20, 6, 2};
inline constexpr Hand kMinuteHand{32, 6, 2};
inline constexpr Hand kSecondHand{38, 11, 1};
inline constexpr int kDialSize = 128;
inline constexpr QPoint kCentre{64, 64};

// Degrees clockwise from 12 o'clock.
double hourAngle(QTime time);
double minuteAngle(QTime time);
double secondAngle(QTime time); // steps once a second

QLineF handLine(QPointF centre, double angle, const Hand& hand);

// The pixels the hand may touch, its antialiased edges included: what must be painted again
// when it moves.
QRect handBounds(QPointF centre, double angle, const Hand& hand);

// A stored position is kept while the window shows on some screen; one entirely off every
// screen (a monitor since removed, a hand-edited file) is brought into the primary screen.
QPoint keepInView(QPoint stored, QSize size, const QList<QRect>& screens, const QRect& primary);

} // namespace ClockDial
