// The StatusNotifier host as the agent sees it on the session bus, with a watcher of our own
// answering from another thread as another program would.
#include "ci_skip.h"
#include "tray_host.h"

#include <QDBusConnectionInterface>
#include <QTest>
#include <QThread>

namespace {
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    explicit FakeWatcher(bool hostRegistered) : m_hostRegistered(hostRegistered) {}
    bool isHostRegistered() const { return m_hostRegistered; }

private:
    bool m_hostRegistered;
};
} // namespace

class TestTrayHost : public QObject
{
    Q_OBJECT

private slots:
    void hostOnTheBus_data()
    {
        QTest::addColumn<bool>("watcher");
        QTest::addColumn<bool>("hostRegistered");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no watcher") << false << false << false;
        QTest::newRow("watcher without a host") << true << false << false;
        QTest::newRow("watcher with a host") << true << true << true;
    }

    void hostOnTheBus()
    {
        QFETCH(bool, watcher);
        QFETCH(bool, hostRegistered);
        QFETCH(bool, expected);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            SKIP_OR_FAIL_UNDER_CI("needs a session bus (run under tools/run-tests.sh)");

        QThread thread;
        FakeWatcher fake(hostRegistered);
        fake.moveToThread(&thread);
        thread.start();
        const QString connectionName = QStringLiteral("fake_watcher");
        {
            QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            if (watcher) {
                QVERIFY(other.registerObject(TrayHost::kWatcherPath, &fake,
                                             QDBusConnection::ExportAllProperties));
                QVERIFY(other.registerService(TrayHost::kWatcherName));
            }
            QCOMPARE(TrayHost::statusNotifierHostRegistered(bus), expected);
            other.unregisterService(TrayHost::kWatcherName);
            other.unregisterObject(TrayHost::kWatcherPath);
        }
        QDBusConnection::disconnectFromBus(connectionName);
        thread.quit();
        thread.wait();
    }
};

QTEST_GUILESS_MAIN(TestTrayHost)
#include "tst_tray_host.moc"
