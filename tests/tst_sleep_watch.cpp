#include "private_system_bus.h"
#include "sleep_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

// A suspend announced by a stand-in logind on a private system bus: the watch hears it, lets
// logind go on once it has been handled, and takes its delay lock again after the resume.
class TestSleepWatch : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_bus;

    void announce(bool start)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.yueshi.Test"), QStringLiteral("AnnounceSleep"));
        call << start;
        // A connection of its own each time: the bus may have restarted since the last.
        const QString name = QStringLiteral("announcer");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
            QCOMPARE(bus.call(call).type(), QDBusMessage::ReplyMessage);
        }
        QDBusConnection::disconnectFromBus(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_logind.py"),
                                   QStringLiteral("accept")));
    }

    void sleepAndResume()
    {
        SleepWatch watch;
        QSignalSpy lock(&watch, &SleepWatch::delayLockChanged);
        QSignalSpy sleeping(&watch, &SleepWatch::aboutToSleep);
        QSignalSpy resumed(&watch, &SleepWatch::resumed);
        QVERIFY(lock.wait(5000));
        QVERIFY(watch.holdsDelayLock());

        bool lockedWhileHandled = false;
        connect(&watch, &SleepWatch::aboutToSleep, this, [&] { lockedWhileHandled = watch.holdsDelayLock(); });
        announce(true);
        QTRY_COMPARE(sleeping.size(), 1);
        QVERIFY(lockedWhileHandled);
        QVERIFY(!watch.holdsDelayLock());
        // logind sees the lock let go.
        QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Released sleep delay")));
        QVERIFY(resumed.isEmpty());

        announce(false);
        QTRY_COMPARE(resumed.size(), 1);
        QTRY_VERIFY(watch.holdsDelayLock());
        QCOMPARE(m_bus.calls().count(QStringLiteral("Inhibit sleep delay")), 2);
        QCOMPARE(sleeping.size(), 1);
    }

    // The system bus restarts: the lock of the old one is let go at once (logind would wait for
    // it at every suspend), and once the bus is back the watch hears logind and holds a lock
    // again.
    void busComesBack()
    {
        SleepWatch watch;
        QSignalSpy lock(&watch, &SleepWatch::delayLockChanged);
        QVERIFY(lock.wait(5000));
        QVERIFY(watch.holdsDelayLock());

        lock.clear();
        QVERIFY(m_bus.restart());
        QTRY_VERIFY_WITH_TIMEOUT(!lock.isEmpty(), 10000);
        QCOMPARE(lock.first().first().toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(watch.holdsDelayLock(), 10000);
        QCOMPARE(m_bus.calls(), QStringList{QStringLiteral("Inhibit sleep delay")});

        QSignalSpy sleeping(&watch, &SleepWatch::aboutToSleep);
        announce(true);
        QTRY_COMPARE(sleeping.size(), 1);
        QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Released sleep delay")));
    }
};

QTEST_GUILESS_MAIN(TestSleepWatch)
#include "tst_sleep_watch.moc"
