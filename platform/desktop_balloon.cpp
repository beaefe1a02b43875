/*
 * Sends each balloon as an asynchronous Notify call and remembers the id that the server returns.
 * That id goes back as replaces_id on the next call, so the server swaps the new balloon into the
 * old one's place. The first call sends 0, which asks for a new notification.
 */
#include "desktop_balloon.h"

#include "dbus_call.h"

#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("悦时电脑闹钟");
const QString kInformationIcon = QStringLiteral("dialog-information");
// -1 leaves the expiry to the server.
constexpr int kServerDefaultTimeout = -1;

} // namespace

DesktopBalloon::DesktopBalloon(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
}

void DesktopBalloon::show(const QString& title, const QString& text)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The Notify arguments in order: application name, id to replace, icon, summary, body,
    // actions, hints and timeout.
    call << kAppName << m_lastId << kInformationIcon << title << text << QStringList()
         << QVariantMap() << kServerDefaultTimeout;
    DBusCall::send(m_bus, call, this, [this](const QDBusMessage& answer) {
        const QDBusPendingReply<uint> reply = answer;
        // An error or a NoReply timeout leaves m_lastId as it was and emits nothing.
        if (!reply.isValid())
            return;
        m_lastId = reply.value();
        emit shown(m_lastId);
    });
}
