#pragma once

#include <QDateTime>

#include <chrono>

// The one source of the current moment. Logic takes a Clock so tests can run any date and time.
class Clock
{
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from an arbitrary origin that only ever run forward: a clock set by the
    // user or by a time sync does not move them. For measuring spans.
    virtual qint64 steadyMs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class SystemClock final : public Clock
{
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
