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
        QCOMPARE(QDBusConnection::systemBus().call(call).type(), QDBusMessage::ReplyMessage);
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
};

QTEST_GUILESS_MAIN(TestSleepWatch)
#include "tst_sleep_watch.moc"
