#include "private_system_bus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <functional>

namespace {
constexpr int kStartWaitMs = 10000;

// Checks the condition before the deadline, so a condition that already holds returns true at
// once; otherwise it polls every 20 ms for up to 10 seconds.
bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(kStartWaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
} // namespace

PrivateSystemBus::~PrivateSystemBus()
{
    stopService();
    m_bus.terminate();
    m_bus.waitForFinished();
}

bool PrivateSystemBus::start()
{
    const QString socket = socketPath();
    // The tests' system bus configuration, which starts no service by itself.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=" YUESHI_SYSTEM_BUS_CONFIG),
                 QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--nofork"),
                 QStringLiteral("--nopidfile")});
    // waitForStarted only shows that the process was launched; the socket file appearing shows
    // that the daemon is listening.
    if (!m_bus.waitForStarted() || !waitFor([&] { return QFile::exists(socket); }))
        return false;
    m_address = QStringLiteral("unix:path=") + socket;
    // Set in the process environment so that a later first use of QDBusConnection::systemBus()
    // here connects to this bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

bool PrivateSystemBus::startService(const QString& script, const QString& mode)
{
    // Also deletes the old log, so the readiness wait below can only be satisfied by the new
    // process.
    stopService();
    m_script = script;
    m_mode = mode;
    m_service.setProcessChannelMode(QProcess::ForwardedChannels);
    // Debian's python, which has the D-Bus and GLib modules.
    m_service.start(QStringLiteral("/usr/bin/python3"), {script, m_address, logPath(), mode});
    // It logs "ready" once it owns its name.
    return m_service.waitForStarted() && waitFor([this] { return QFile::exists(logPath()); });
}

void PrivateSystemBus::stopService()
{
    if (m_service.state() != QProcess::NotRunning) {
        m_service.terminate();
        m_service.waitForFinished();
    }
    QFile::remove(logPath());
}

bool PrivateSystemBus::restart()
{
    // Read before stopService(), which changes this state.
    const bool serviceRan = m_service.state() != QProcess::NotRunning;
    stopService();
    m_bus.terminate();
    m_bus.waitForFinished();
    // A new bus is known to listen once its socket is there.
    QFile::remove(socketPath());
    if (!start())
        return false;
    // With no service before, the new bus alone is success; otherwise the same script and mode
    // start against it.
    return !serviceRan || startService(m_script, m_mode);
}

QStringList PrivateSystemBus::calls() const
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Removes every "ready" line, so "ready\nFoo\n" gives ["Foo"].
    lines.removeAll(QStringLiteral("ready"));
    return lines;
}
