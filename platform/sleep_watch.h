#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

// Hears systemd-logind announce a suspend or hibernation and the resume after it. While awake it
// holds a delay lock, so that logind waits (briefly) until aboutToSleep() has been handled.
class SleepWatch : public QObject
{
    Q_OBJECT
public:
    explicit SleepWatch(QObject* parent = nullptr);

    // Whether the delay lock is held now.
    bool holdsDelayLock() const { return m_delayLock.isValid(); }

signals:
    void aboutToSleep();
    void resumed();
    // The delay lock was taken, or refused: test hooks, and nothing more.
    void delayLockChanged(bool held);

private slots:
    // A string-based slot: the D-Bus signal is connected by its name.
    void prepareForSleep(bool start);

private:
    void takeDelayLock();

    QDBusUnixFileDescriptor m_delayLock;
};
