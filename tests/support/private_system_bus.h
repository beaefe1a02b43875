#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A system bus of the test's own with one stand-in system service on it (tests/e2e/fake_*.py,
// which log the calls they receive), so that the real logind or timedated is never reached.
class PrivateSystemBus
{
public:
    PrivateSystemBus() = default;
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Starts the bus and points DBUS_SYSTEM_BUS_ADDRESS at it: before the first use of the
    // system bus in this process. False when it did not come up.
    bool start();
    // Starts the stand-in `script` (a path) in `mode`, ending one started before; false when it
    // did not answer.
    bool startService(const QString& script, const QString& mode);
    void stopService();
    // The bus goes away and comes back at the same address, as when the system's bus restarts,
    // with a fresh copy of the service that ran (its log starts anew). False when it did not.
    bool restart();
    // The calls the service logged, in order.
    QStringList calls() const;

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("service.log")); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("system_bus_socket")); }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_service;
    QString m_address;
    QString m_script;
    QString m_mode;
};
