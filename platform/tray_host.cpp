/*
 * Reads the watcher's IsStatusNotifierHostRegistered property with an asynchronous Properties.Get
 * and hands the result to the callback.
 */
#include "tray_host.h"

#include "dbus_call.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace TrayHost {

namespace {
constexpr int kAnswerWaitMs = 5000;
}

void askStatusNotifierHost(const QDBusConnection& bus, QObject* context,
                           std::function<void(bool)> answered)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherName, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is not started for the question.
    get.setAutoStartService(false);
    DBusCall::send(
        bus, get, context,
        [answered = std::move(answered)](const QDBusMessage& reply) {
            // True only for a normal reply whose first argument is a variant holding true; an
            // error, a timeout or an empty reply all read as false.
            answered(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                     reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
        },
        kAnswerWaitMs);
}

} // namespace TrayHost
