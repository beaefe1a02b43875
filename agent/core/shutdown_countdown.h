#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// The delay of a shutdown row: a whole decimal number of seconds, not negative (a negative count
// would run away from zero and never shut down while the user believes it will).
std::optional<int> parseShutdownDelay(const QString& text);
// The report for a delay that is not one.
QString invalidShutdownDelayText(const QString& text);

// The one shutdown count of the agent, shared by every shutdown row: a due row sets it, a
// cancelled question stops it, and once used up it asks for the power-off.
class ShutdownCountdown : public QObject
{
    Q_OBJECT
public:
    explicit ShutdownCountdown(QObject* parent = nullptr);

    // Sets the count, replacing one already running, and starts ticking if idle.
    void start(int seconds);
    void cancel();
    bool isCounting() const { return m_ticker.isActive(); }
    int remaining() const { return m_remaining; }

    // One second: counts down, or at zero stops and sends expired().
    void tick();

signals:
    void expired();

private:
    QTimer m_ticker;
    int m_remaining = 0;
};
