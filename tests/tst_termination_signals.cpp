#include "termination_signals.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The session ending or a kill reaches the program as a Qt signal, and nothing of it leaks into
// the programs it starts.
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalArrivesInTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalArrivesInTheEventLoop()
    {
        QFETCH(int, number);
        TerminationSignals signals_;
        QSignalSpy received(&signals_, &TerminationSignals::received);
        ::raise(number);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toInt(), number);
    }

    void startedProgramsEndOnSIGTERM()
    {
        TerminationSignals signals_;
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(child.waitForStarted());
        child.terminate();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
