#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the desktop's idle action (locking, suspending) from happening while held: a logind
// "idle" inhibitor lock in block mode. Held until release() or the end of the object.
class IdleInhibitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks logind for the lock, without waiting for its answer; a second hold changes nothing.
    void hold(const QString& why);
    void release();
    // Whether it was asked for and not let go (the answer may still be on its way).
    bool wanted() const { return m_wanted; }

signals:
    // logind handed the lock over, or refused it.
    void answered(bool held);

private:
    bool m_wanted = false;
    // Which hold an answer belongs to: one let go meanwhile drops its lock at once.
    quint64 m_generation = 0;
    QDBusUnixFileDescriptor m_lock;
};
