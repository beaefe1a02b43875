#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>

#include <functional>

// A D-Bus call whose answer comes later, while the caller's event loop goes on.
namespace DBusCall {

// Sends `call` on `bus`; `answered` runs in `context`'s thread with the reply, or with the error
// as an ErrorMessage (a timeout is org.freedesktop.DBus.Error.NoReply), unless `context` is gone
// by then. The returned call lets the caller wait for it where it must.
QDBusPendingCall send(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                      std::function<void(const QDBusMessage& reply)> answered, int timeoutMs = -1);

} // namespace DBusCall

// systemd-logind's manager object on the system bus.
namespace Logind {

inline const QString kService = QStringLiteral("org.freedesktop.login1");
inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

inline QDBusMessage managerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kManager, method);
}

} // namespace Logind
