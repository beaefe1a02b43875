/*
 * Tests a one-shot alarm started with milliseconds from now. It fires once, at or after its
 * moment; a second start replaces the moment; stop keeps it quiet; a moment already past fires at
 * once. Each case watches timeout with a QSignalSpy and bounds every wait.
 */
#include "wall_clock_alarm.h"

#include <QDateTime>

#include <QSignalSpy>
#include <QTest>

class TestWallClockAlarm : public QObject
{
    Q_OBJECT

private slots:
    void firesAtItsMomentOnce()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        // The moment is taken before start, so the later check still holds if start reads the
        // clock a little later.
        const QDateTime moment = QDateTime::currentDateTime().addMSecs(300);
        alarm.start(300);
        QVERIFY(alarm.isActive());
        QVERIFY(timeout.wait(5000));
        QVERIFY(QDateTime::currentDateTime() >= moment);
        QVERIFY(!alarm.isActive());
        // Half a second more with no second timeout shows the alarm fires only once.
        QVERIFY(!timeout.wait(500));
        QCOMPARE(timeout.count(), 1);
    }

    void aLaterStartReplacesTheMoment()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        // An hour ahead, then 200 ms. A timeout within the 5 s wait shows the second start
        // replaced the hour.
        alarm.start(3600 * 1000);
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(200);
        alarm.start(200);
        QVERIFY(timeout.wait(5000));
        QVERIFY(QDateTime::currentDateTime() >= soon);
    }

    void stoppedAlarmStaysQuiet()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        alarm.start(200);
        alarm.stop();
        QVERIFY(!alarm.isActive());
        // 800 ms leaves a wide margin past the stopped 200 ms moment.
        QVERIFY(!timeout.wait(800));
    }

    void momentPassedFiresAtOnce()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        // Ten seconds in the past. The 2 s wait is what "at once" means here.
        alarm.start(-10000);
        QVERIFY(timeout.wait(2000));
    }
};

QTEST_GUILESS_MAIN(TestWallClockAlarm)
#include "tst_wall_clock_alarm.moc"
