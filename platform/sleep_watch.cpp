#include "sleep_watch.h"

#include "dbus_call.h"

#include <QDBusPendingReply>

namespace {
// What libdbus tells a connection of its own when the bus went away.
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
} // namespace

SleepWatch::SleepWatch(QObject* parent)
    : QObject(parent),
      m_connectionName(QStringLiteral("yueshi_sleep_watch_%1").arg(quintptr(this), 0, 16))
{
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &SleepWatch::connectToBus);
    connectToBus();
}

SleepWatch::~SleepWatch()
{
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void SleepWatch::connectToBus()
{
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName);
    if (!m_bus.isConnected()) {
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_connectionName);
        if (m_wasConnected)
            m_reconnect.start(qMin(m_reconnect.interval() * 2, kMostReconnectMs));
        return;
    }
    m_wasConnected = true;
    m_bus.connect(QString(), kLocalPath, kLocalInterface, QStringLiteral("Disconnected"), this,
                  SLOT(busLost()));
    m_bus.connect(Logind::kService, Logind::kPath, Logind::kManager,
                  QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    takeDelayLock();
}

void SleepWatch::busLost()
{
    // Logind may well run on: a lock kept now would hold up every suspend until it times out.
    letGoOfDelayLock();
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_reconnect.start(kReconnectMs);
}

void SleepWatch::takeDelayLock()
{
    QDBusMessage call = Logind::managerCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("悦时电脑闹钟")
         << QStringLiteral("记下计划已检查到的时刻") << QStringLiteral("delay");
    // Not waited for: the agent starts without the system bus holding it up.
    DBusCall::send(m_bus, call, this, [this](const QDBusMessage& answer) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
        // Without it the moment is written all the same, only perhaps too late for this sleep.
        m_delayLock = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
        emit delayLockChanged(m_delayLock.isValid());
    });
}

void SleepWatch::letGoOfDelayLock()
{
    if (!m_delayLock.isValid())
        return;
    // Closing our copy of the descriptor lets logind go on.
    m_delayLock = QDBusUnixFileDescriptor();
    emit delayLockChanged(false);
}

void SleepWatch::prepareForSleep(bool start)
{
    if (!start) {
        emit resumed();
        takeDelayLock();
        return;
    }
    emit aboutToSleep();
    letGoOfDelayLock();
}
