/*
 * Keeps only the start of the steady count and a lap counter; each reading subtracts that start
 * from the current count.
 */
#include "stopwatch.h"

#include "clock.h"

void Stopwatch::start()
{
    m_startMs = m_clock.steadyMs();
    m_running = true;
}

qint64 Stopwatch::elapsedTenths() const
{
    // qMax keeps a count below the start from giving a negative reading; 1,234 ms gives 12 tenths.
    return qMax<qint64>(0, m_clock.steadyMs() - m_startMs) / 100;
}

QString Stopwatch::takeLap(const QString& display)
{
    return QStringLiteral("第%1个记录%2").arg(m_nextLap++).arg(display);
}

QString Stopwatch::displayText(qint64 tenths)
{
    // 362,653 tenths give 10 h, 4 min, 25 s and 3 tenths.
    const qint64 hours = tenths / 36000;
    const int minutes = int(tenths / 600 % 60);
    const int seconds = int(tenths / 10 % 60);
    const int tenth = int(tenths % 10);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(tenth);
}
