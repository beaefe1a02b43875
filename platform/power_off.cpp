#include "power_off.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
// Long enough for someone to answer an authorisation prompt.
constexpr int kAuthorisationWaitMs = 120000;
} // namespace

QString requestPowerOff()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return QStringLiteral("无法连接系统总线：%1").arg(bus.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAuthorisationWaitMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return {};
}
