#pragma once

#include <QString>

class Clock;

// The stopwatch of the 计时器 tab without its widgets. Time is taken from the clock's steady
// count, so a clock set while it runs changes nothing, and every reading is computed afresh
// from the start: late or skipped ticks never make it drift.
class Stopwatch
{
  public:
    explicit Stopwatch(const Clock& clock) : m_clock(clock) {}

    // Counts from zero again; there is no resume.
    void start();
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }
    // Whole tenths of a second since the start, truncated.
    qint64 elapsedTenths() const;

    // "第N个记录" + display; the number grows with every lap and is never reset.
    QString takeLap(const QString& display);
    int nextLap() const { return m_nextLap; }

    // 0 h 1 min 5 s 3 tenths: "00:01:05:3". Hours are not wrapped: from 100 hours on the field
    // widens rather than losing digits.
    static QString displayText(qint64 tenths);
    // Shown before the first start and after a reset.
    static QString zeroDisplay() { return displayText(0); }

  private:
    const Clock& m_clock;
    qint64 m_startMs = 0;
    bool m_running = false;
    int m_nextLap = 1;
};
