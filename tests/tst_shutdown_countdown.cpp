/*
 * Tests the parsing of a shutdown delay and the ShutdownCountdown that counts it down. The delays
 * table feeds delays(), which compares parseShutdownDelay against an expected count or a refusal.
 * The countdown tests call tick() by hand to step the count, so they never wait for time to pass.
 * The exception is the cancel test, which has to watch the countdown's real timer. The rule they
 * pin down: after start(n), n ticks stay silent, the next tick emits expired once, and counting
 * stops.
 */
#include "shutdown_countdown.h"

#include <QSignalSpy>
#include <QTest>

class TestShutdownCountdown : public QObject
{
    Q_OBJECT

private slots:
    void delays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds"); // -1: refused
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("thirty") << "30" << 30;
        QTest::newRow("leading zeros") << "0045" << 45;
        QTest::newRow("largest count") << "2147483647" << 2147483647;
        // 2147483648 is one past the largest int, so it must be refused rather than wrap around.
        QTest::newRow("beyond 32 bits") << "2147483648" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("words") << "半分钟" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("plus sign") << "+5" << -1;
        QTest::newRow("fraction") << "1.5" << -1;
        QTest::newRow("blank around") << " 5" << -1;
        QTest::newRow("hexadecimal") << "0x10" << -1;
    }

    void delays()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        const std::optional<int> parsed = parseShutdownDelay(text);
        // Turns the -1 marker into nullopt, so a refused text compares equal to an empty optional.
        QCOMPARE(parsed, seconds < 0 ? std::nullopt : std::optional<int>(seconds));
    }

    void countRunsOutOnTheTickAfterZero_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("delay 0: the first tick") << 0;
        QTest::newRow("delay 3: the fourth tick") << 3;
    }

    void countRunsOutOnTheTickAfterZero()
    {
        QFETCH(int, delay);
        ShutdownCountdown countdown;
        QSignalSpy expired(&countdown, &ShutdownCountdown::expired);
        countdown.start(delay);
        QVERIFY(countdown.isCounting());
        // Ticks from delay down to zero; reaching zero alone must not expire. For delay 3, ticks 1
        // to 3 leave the spy empty.
        for (int i = 0; i < delay; ++i)
            countdown.tick();
        QCOMPARE(expired.count(), 0);
        // The tick after zero is the one that expires, so delay 0 expires on the first tick.
        countdown.tick();
        QCOMPARE(expired.count(), 1);
        QVERIFY(!countdown.isCounting());
    }

    void aLaterRowReplacesTheCount()
    {
        ShutdownCountdown countdown;
        QSignalSpy expired(&countdown, &ShutdownCountdown::expired);
        countdown.start(10);
        for (int i = 0; i < 5; ++i)
            countdown.tick();
        // A second start replaces the remaining 5 with 60. The five ticks already made do not
        // carry over, so expiry needs 61 more ticks.
        countdown.start(60);
        QCOMPARE(countdown.remaining(), 60);
        for (int i = 0; i < 60; ++i)
            countdown.tick();
        QCOMPARE(expired.count(), 0);
        countdown.tick();
        QCOMPARE(expired.count(), 1);
    }

    void cancelStopsTheCountUntilTheNextRow()
    {
        ShutdownCountdown countdown;
        QSignalSpy expired(&countdown, &ShutdownCountdown::expired);
        countdown.start(0);
        countdown.cancel();
        QVERIFY(!countdown.isCounting());
        QVERIFY(!expired.wait(1500)); // the real timer does not tick any more
        // A fresh start after cancel must let the real timer run again until expired arrives.
        countdown.start(0);
        QVERIFY(expired.wait(3000));
    }
};

QTEST_GUILESS_MAIN(TestShutdownCountdown)
#include "tst_shutdown_countdown.moc"
