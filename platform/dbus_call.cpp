#include "dbus_call.h"

#include <QDBusPendingCallWatcher>

namespace DBusCall {

QDBusPendingCall send(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                      std::function<void(const QDBusMessage& reply)> answered, int timeoutMs)
{
    QDBusPendingCall pending = QDBusConnection(bus).asyncCall(call, timeoutMs);
    // Owned by the context: a context that goes first takes the watcher, and the answer, along.
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
    return pending;
}

} // namespace DBusCall
