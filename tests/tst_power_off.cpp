#include "power_off.h"
#include "private_system_bus.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Powering off against a stand-in logind on a private system bus; the real one is never
// reached.
class TestPowerOff : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_bus;

    void startLogind(const QString& mode)
    {
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_logind.py"), mode));
    }

private slots:
    void initTestCase() { QVERIFY(m_bus.start()); }

    void cleanup() { m_bus.stopService(); }

    void answers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<PowerOff::Answer>("answer");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("taken") << "accept" << LogindPowerOff::kAuthorisationWaitMs << PowerOff::Answer::Taken
                               << QString();
        QTest::newRow("refused") << "refuse" << LogindPowerOff::kAuthorisationWaitMs << PowerOff::Answer::Refused
                                 << "Access denied";
        // logind may still power off once someone answers its prompt.
        QTest::newRow("no answer in time") << "silent" << 500 << PowerOff::Answer::NoAnswer << QString();
    }

    void answers()
    {
        QFETCH(QString, mode);
        QFETCH(int, waitMs);
        QFETCH(PowerOff::Answer, answer);
        QFETCH(QString, refusal);
        startLogind(mode);
        LogindPowerOff powerOff(waitMs);
        QSignalSpy answered(&powerOff, &PowerOff::answered);
        powerOff.request();
        QVERIFY(answered.wait(10000));
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).value<PowerOff::Answer>(), answer);
        QCOMPARE(answered.first().at(1).toString(), refusal);
        QVERIFY(!powerOff.isPending());
        QCOMPARE(m_bus.calls().size(), 1);
        QVERIFY(m_bus.calls().first().startsWith(QStringLiteral("PowerOff True ")));
    }

    // While logind waits for an authorisation, the caller's timers go on: the agent's
    // reminders, tray and hot keys must not freeze. One request is sent however often asked.
    void callersTimersRunWhileLogindThinks()
    {
        startLogind(QStringLiteral("slow"));
        LogindPowerOff powerOff;
        QSignalSpy answered(&powerOff, &PowerOff::answered);
        int ticks = 0;
        int ticksWhenAnswered = -1;
        connect(&powerOff, &PowerOff::answered, this, [&] { ticksWhenAnswered = ticks; });
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);

        powerOff.request();
        QVERIFY(powerOff.isPending());
        powerOff.request();
        QVERIFY(answered.wait(10000));
        QCOMPARE(answered.first().at(0).value<PowerOff::Answer>(), PowerOff::Answer::Taken);
        // The stand-in answers after a second: dozens of ticks, where a blocking call allows none.
        QVERIFY2(ticksWhenAnswered >= 10, qPrintable(QString::number(ticksWhenAnswered)));
        QCOMPARE(m_bus.calls().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPowerOff)
#include "tst_power_off.moc"
