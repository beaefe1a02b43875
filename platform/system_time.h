#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

// Sets the computer's clock. The answer comes later: the desktop may ask the user for
// authorisation first.
class SystemTimeSetter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets the clock to `time` plus what `since` has measured by the moment the clock is set,
    // so the wait for an authorisation does not put the clock behind.
    virtual void setTime(const QDateTime& time, const QElapsedTimer& since) = 0;

signals:
    // Empty when the clock was set, otherwise why not.
    void finished(const QString& error);
};

// Through systemd-timedated on the system bus: automatic synchronisation off first, since
// timedated refuses to set the time while it is on; both calls interactive.
class TimedatedTimeSetter final : public SystemTimeSetter
{
    Q_OBJECT
public:
    using SystemTimeSetter::SystemTimeSetter;
    void setTime(const QDateTime& time, const QElapsedTimer& since) override;

private:
    void call(const QString& method, const QVariantList& arguments,
              const std::function<void()>& next);
    void done(const QString& error);

    bool m_busy = false;
};
