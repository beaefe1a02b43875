// The StatusNotifier host as the agent sees it on the session bus, with a watcher of our own
// answering from another thread as another program would, and taking its time.
#include "ci_skip.h"
#include "tray_host.h"

#include <QDBusConnectionInterface>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <optional>

namespace {
// Exports one readable property under the watcher interface name; reading it blocks until the test
// releases the semaphore.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    FakeWatcher(bool hostRegistered, QSemaphore& answer)
        : m_hostRegistered(hostRegistered), m_answer(answer)
    {
    }
    // Held until the test lets it answer.
    bool isHostRegistered() const
    {
        // Each read takes one permit and blocks the fake's own thread, not the test thread.
        m_answer.acquire();
        return m_hostRegistered;
    }

private:
    bool m_hostRegistered;
    QSemaphore& m_answer;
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

    // Asked without waiting: the agent goes on while the watcher takes its time.
    void hostOnTheBus()
    {
        QFETCH(bool, watcher);
        QFETCH(bool, hostRegistered);
        QFETCH(bool, expected);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            SKIP_OR_FAIL_UNDER_CI("needs a session bus (run under tools/run-tests.sh)");

        QThread thread;
        QSemaphore letAnswer;
        FakeWatcher fake(hostRegistered, letAnswer);
        // Moved to its own thread so that the blocking getter does not stall the test thread,
        // whose event loop must deliver the reply.
        fake.moveToThread(&thread);
        thread.start();
        const QString connectionName = QStringLiteral("fake_watcher");
        {
            // A second named connection, so the watcher service is owned by a different bus client
            // from the one asking.
            QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            if (watcher) {
                QVERIFY(other.registerObject(TrayHost::kWatcherPath, &fake,
                                             QDBusConnection::ExportAllProperties));
                QVERIFY(other.registerService(TrayHost::kWatcherName));
            }
            QObject context;
            std::optional<bool> answer;
            // The callback runs later from the event loop; answer still being empty right after
            // the call shows the request does not wait.
            TrayHost::askStatusNotifierHost(bus, &context, [&answer](bool host) { answer = host; });
            QVERIFY(!answer);
            letAnswer.release();
            // Spins the event loop until the callback has run. With no watcher registered, the
            // answer comes without the semaphore being released.
            QTRY_VERIFY(answer);
            QCOMPARE(*answer, expected);
            other.unregisterService(TrayHost::kWatcherName);
            other.unregisterObject(TrayHost::kWatcherPath);
        }
        // Done after the scope so that the `other` handle is already gone.
        QDBusConnection::disconnectFromBus(connectionName);
        thread.quit();
        // The thread is stopped before fake, declared after it, is destroyed.
        thread.wait();
    }
};

QTEST_GUILESS_MAIN(TestTrayHost)
#include "tst_tray_host.moc"
