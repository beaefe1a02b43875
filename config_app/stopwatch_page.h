#pragma once

#include "stopwatch.h"

#include <QWidget>

class Clock;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// 计时器: a stopwatch in tenths of a second with a list of laps.
class StopwatchPage : public QWidget
{
    Q_OBJECT
  public:
    explicit StopwatchPage(const Clock& clock, QWidget* parent = nullptr);

    QTimer* timer() const { return m_timer; }

    void startOrLap();
    void stop();
    void reset();
    // One tick: the display shows the time since the start, computed afresh.
    void tick();

  private:
    Stopwatch m_stopwatch;
    QLineEdit* m_display;
    QPushButton* m_startButton;
    QPlainTextEdit* m_laps;
    QTimer* m_timer;
};
