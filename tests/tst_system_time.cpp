#include "system_time.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Setting the clock against a stand-in timedated on a private system bus; the real one is
// never reached.
class TestSystemTime : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_timedated;
    QString m_address;

    QString logPath() const { return m_dir.filePath(QStringLiteral("timedated.log")); }

    QStringList calls() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }

    void startTimedated(const QString& mode)
    {
        m_timedated.setProcessChannelMode(QProcess::ForwardedChannels);
        m_timedated.start(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_timedated.py"), m_address, logPath(), mode});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logPath()), 10000);
    }

    QString setAndWait(const QDateTime& time, const QElapsedTimer& since)
    {
        TimedatedTimeSetter setter;
        QSignalSpy finished(&setter, &SystemTimeSetter::finished);
        setter.setTime(time, since);
        if (!finished.wait(20000))
            return QStringLiteral("no answer");
        return finished.first().first().toString();
    }

private slots:
    void initTestCase()
    {
        const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
        QFile config(m_dir.filePath(QStringLiteral("system_bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("<busconfig><type>system</type><listen>unix:path=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                                    "<allow own=\"*\"/><allow send_destination=\"*\"/>"
                                    "<allow receive_sender=\"*\"/></policy></busconfig>")
                         .arg(socket)
                         .toUtf8());
        config.close();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        m_address = QStringLiteral("unix:path=") + socket;
        // Before the first use of the system bus in this process.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    }

    void cleanup()
    {
        m_timedated.terminate();
        m_timedated.waitForFinished();
        QFile::remove(logPath());
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void synchronisationOffThenTimeSet()
    {
        startTimedated(QStringLiteral("accept"));
        const QDateTime network(QDate(2026, 12, 14), QTime(8, 0, 30));
        QElapsedTimer since;
        since.start();
        QCOMPARE(setAndWait(network, since), QString());

        const QStringList made = calls();
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(0), QStringLiteral("SetNTP False True"));
        const QStringList setTime = made.at(1).split(QLatin1Char(' '));
        QCOMPARE(setTime.value(0), QStringLiteral("SetTime"));
        QCOMPARE(setTime.mid(2), (QStringList{QStringLiteral("False"), QStringLiteral("True")}));
        // Microseconds since 1970 UTC: the network time, carried forward by the time the
        // calls took.
        const qint64 usec = setTime.value(1).toLongLong();
        const qint64 target = network.toMSecsSinceEpoch() * 1000;
        QVERIFY(usec >= target);
        QVERIFY(usec <= target + since.nsecsElapsed() / 1000);
    }

    void refusedAuthorisationIsReported()
    {
        startTimedated(QStringLiteral("refuse"));
        QElapsedTimer since;
        since.start();
        const QString error = setAndWait(QDateTime::currentDateTime(), since);
        QVERIFY2(error.contains(QStringLiteral("权限")), qPrintable(error));
        QCOMPARE(calls().size(), 2);
    }

    void missingServiceIsReported()
    {
        QElapsedTimer since;
        since.start();
        const QString error = setAndWait(QDateTime::currentDateTime(), since);
        QVERIFY2(error.contains(QStringLiteral("不可用")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSystemTime)
#include "tst_system_time.moc"
