#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTimer>

// Hears systemd-logind announce a suspend or hibernation and the resume after it. While awake it
// holds a delay lock, so that logind waits (briefly) until aboutToSleep() has been handled.
// It keeps a system bus connection of its own: when the bus goes away the lock is let go, and
// once the bus is back the watch listens again and takes a new lock.
class SleepWatch : public QObject
{
    Q_OBJECT
public:
    // How soon a lost system bus is looked for again, each miss waiting twice as long up to
    // the most. A bus that was not there at start is not looked for.
    static constexpr int kReconnectMs = 2000;
    static constexpr int kMostReconnectMs = 64000;

    explicit SleepWatch(QObject* parent = nullptr);
    ~SleepWatch() override;

    // Whether the delay lock is held now.
    bool holdsDelayLock() const { return m_delayLock.isValid(); }

signals:
    void aboutToSleep();
    void resumed();
    // The delay lock was taken, refused or let go: test hooks, and nothing more.
    void delayLockChanged(bool held);

private slots:
    // String-based slots: the D-Bus signals are connected by their names.
    void prepareForSleep(bool start);
    void busLost();

private:
    void connectToBus();
    void takeDelayLock();
    void letGoOfDelayLock();

    QString m_connectionName;
    QDBusConnection m_bus{QString()};
    QTimer m_reconnect;
    bool m_wasConnected = false;
    QDBusUnixFileDescriptor m_delayLock;
};
