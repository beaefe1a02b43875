#include "system_time.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
// Long enough for someone to answer an authorisation prompt.
constexpr int kAuthorisationWaitMs = 120000;

QString errorText(const QDBusError& error)
{
    const QString name = error.name();
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name.startsWith(QLatin1String("org.freedesktop.PolicyKit1.Error")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return QStringLiteral("没有修改系统时间的权限（%1）").arg(error.message().isEmpty() ? name : error.message());
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        return QStringLiteral("系统的时间服务（systemd-timedated）不可用");
    return error.message().isEmpty() ? name : error.message();
}
} // namespace

void TimedatedTimeSetter::setTime(const QDateTime& time, const QElapsedTimer& since)
{
    if (m_busy)
        return;
    m_busy = true;
    const QDateTime target = time;
    const QElapsedTimer measured = since;
    call(QStringLiteral("SetNTP"), {false, true}, [this, target, measured] {
        const qint64 usec = target.toMSecsSinceEpoch() * 1000 + measured.nsecsElapsed() / 1000;
        call(QStringLiteral("SetTime"), {QVariant::fromValue<qint64>(usec), false, true},
             [this] { done({}); });
    });
}

void TimedatedTimeSetter::call(const QString& method, const QVariantList& arguments,
                               const std::function<void()>& next)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done(QStringLiteral("无法连接系统总线：%1").arg(bus.lastError().message()));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(true);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kAuthorisationWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, next] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            done(errorText(reply.error()));
        else
            next();
    });
}

void TimedatedTimeSetter::done(const QString& error)
{
    m_busy = false;
    emit finished(error);
}
