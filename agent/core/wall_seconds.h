#pragma once

#include <QDateTime>

// The scheduler counts seconds on the local wall clock: a local date and time read as if it
// were UTC gives one number for each date and time text, whatever the zone's offset does.
namespace WallSeconds {

inline constexpr qint64 kPerDay = 86400;

inline qint64 of(const QDateTime& moment)
{
    return QDateTime(moment.date(), moment.time(), Qt::UTC).toSecsSinceEpoch();
}

// The local date and time of that second, as a UTC moment that carries the same fields.
inline QDateTime fields(qint64 second)
{
    return QDateTime::fromSecsSinceEpoch(second, Qt::UTC);
}

// That second as a moment of the local zone.
inline QDateTime local(qint64 second)
{
    const QDateTime wall = fields(second);
    return QDateTime(wall.date(), wall.time());
}

inline QDate dateOf(qint64 second)
{
    return fields(second).date();
}

} // namespace WallSeconds
