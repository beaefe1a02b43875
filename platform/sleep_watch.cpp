#include "sleep_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepWatch::SleepWatch(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
    takeDelayLock();
}

void SleepWatch::takeDelayLock()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("悦时电脑闹钟")
         << QStringLiteral("记下计划已检查到的时刻") << QStringLiteral("delay");
    // Not waited for: the agent starts without the system bus holding it up.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        // Without it the moment is written all the same, only perhaps too late for this sleep.
        m_delayLock = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
        emit delayLockChanged(m_delayLock.isValid());
    });
}

void SleepWatch::prepareForSleep(bool start)
{
    if (!start) {
        emit resumed();
        takeDelayLock();
        return;
    }
    emit aboutToSleep();
    // Closing our copy of the descriptor lets logind go on.
    m_delayLock = QDBusUnixFileDescriptor();
    emit delayLockChanged(false);
}
