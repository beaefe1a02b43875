#include "wall_clock_alarm.h"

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
        const QDateTime moment = QDateTime::currentDateTime().addMSecs(300);
        alarm.start(moment);
        QVERIFY(alarm.isActive());
        QVERIFY(timeout.wait(5000));
        QVERIFY(QDateTime::currentDateTime() >= moment);
        QVERIFY(!alarm.isActive());
        QVERIFY(!timeout.wait(500));
        QCOMPARE(timeout.count(), 1);
    }

    void aLaterStartReplacesTheMoment()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        alarm.start(QDateTime::currentDateTime().addSecs(3600));
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(200);
        alarm.start(soon);
        QVERIFY(timeout.wait(5000));
        QVERIFY(QDateTime::currentDateTime() >= soon);
    }

    void stoppedAlarmStaysQuiet()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        alarm.start(QDateTime::currentDateTime().addMSecs(200));
        alarm.stop();
        QVERIFY(!alarm.isActive());
        QVERIFY(!timeout.wait(800));
    }

    void momentPassedFiresAtOnce()
    {
        WallClockAlarm alarm;
        QSignalSpy timeout(&alarm, &WallClockAlarm::timeout);
        alarm.start(QDateTime::currentDateTime().addSecs(-10));
        QVERIFY(timeout.wait(2000));
    }
};

QTEST_GUILESS_MAIN(TestWallClockAlarm)
#include "tst_wall_clock_alarm.moc"
