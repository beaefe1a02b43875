#pragma once

#include <QDBusPendingCall>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

class QDBusError;
class QDBusMessage;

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
    // Between setTime() and finished().
    virtual bool isBusy() const = 0;

signals:
    // Empty when the clock was set, otherwise why not.
    void finished(const QString& error);
};

// Through systemd-timedated on the system bus, all calls interactive. Timedated refuses to set
// the time while automatic synchronisation is on, so it is switched off first and put back as
// it was once the attempt is over: that setting is the user's. A setter destroyed half-way
// puts it back before it goes.
class TimedatedTimeSetter final : public SystemTimeSetter
{
    Q_OBJECT
public:
    // The day this program was built: no clock can be earlier.
    static QDate buildDate();

    // A time before `earliest` is refused unset: the time protocol is unauthenticated, and a
    // server that answers with such a time is wrong or lying.
    explicit TimedatedTimeSetter(
        const QDateTime& earliest = QDateTime(buildDate(), QTime(0, 0), Qt::UTC),
        QObject* parent = nullptr);
    ~TimedatedTimeSetter() override;
    void setTime(const QDateTime& time, const QElapsedTimer& since) override;
    bool isBusy() const override { return m_busy; }

    // How long SetTime is tried again while timedated is still stopping the synchronisation.
    static constexpr int kRetryIntervalMs = 200;
    static constexpr int kRetryForMs = 10000;
    // How long a setter destroyed half-way may hold its thread to put the synchronisation back.
    static constexpr int kPutBackWaitMs = 5000;

private:
    void readSynchronisation();
    void switchSynchronisationOff();
    void sendTime();
    void putSynchronisationBack();
    QDBusPendingCall call(const QString& interface, const QString& method,
                          const QVariantList& arguments,
                          const std::function<void(const QDBusMessage&)>& next,
                          const std::function<void(const QDBusError&)>& failed);
    void done(const QString& error);

    QDateTime m_earliest;
    QDateTime m_target;
    QElapsedTimer m_since;
    QElapsedTimer m_retrying;
    bool m_busy = false;
    bool m_synchronisationWasOn = false;
    bool m_switchedOff = false;
    // The calls that switch the synchronisation off and back on, once sent.
    std::optional<QDBusPendingCall> m_switchingOff;
    std::optional<QDBusPendingCall> m_puttingBack;
    QString m_error;
};
