#include "idle_inhibitor.h"

#include "dbus_call.h"

#include <QDBusPendingReply>

void IdleInhibitor::hold(const QString& why)
{
    if (m_wanted)
        return;
    m_wanted = true;
    const quint64 generation = ++m_generation;
    QDBusMessage call = Logind::managerCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("悦时电脑闹钟") << why << QStringLiteral("block");
    DBusCall::send(QDBusConnection::systemBus(), call, this, [this, generation](const QDBusMessage& answer) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
        if (generation != m_generation)
            return; // let go before it came: the descriptor closes here
        m_lock = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
        emit answered(m_lock.isValid());
    });
}

void IdleInhibitor::release()
{
    m_wanted = false;
    ++m_generation;
    // Closing the descriptor is what lets logind drop the lock.
    m_lock = QDBusUnixFileDescriptor();
}
