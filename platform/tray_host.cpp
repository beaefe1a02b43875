#include "tray_host.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace TrayHost {

bool statusNotifierHostRegistered(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcherName))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherName, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asked once at start; a watcher that hangs is no host either.
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace TrayHost
