#pragma once

#include <QObject>

#include <functional>
#include <memory>

// A single-shot alarm on the wall clock. The program's is WallClockAlarm; a simulation gives
// its own, driven by its simulated clock.
class Alarm : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Fires that many milliseconds from now on the wall clock; replaces any earlier moment.
    virtual void start(qint64 delayMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    // The moment came, or the wall clock was set.
    void timeout();
};

// Makes the alarms of whatever keeps to one clock.
using AlarmMaker = std::function<std::unique_ptr<Alarm>()>;
