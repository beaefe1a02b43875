#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

// The stand-in timedated's (tests/e2e/fake_timedated.py) automatic synchronisation once every
// change of it asked for has been made; invalid when it does not answer.
inline QVariant settledSynchronisation()
{
    const QString service = QStringLiteral("org.freedesktop.timedate1");
    const QString path = QStringLiteral("/org/freedesktop/timedate1");
    QDBusConnection bus = QDBusConnection::systemBus();
    const QDBusMessage settle = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.yueshi.Test"), QStringLiteral("Settle"));
    if (bus.call(settle).type() != QDBusMessage::ReplyMessage)
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << service << QStringLiteral("NTP");
    const QDBusMessage reply = bus.call(get);
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}
