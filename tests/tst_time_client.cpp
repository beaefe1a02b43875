/*
 * Tests TimeClient, which asks a server for the time over TCP on the port set with setPort, and
 * the TimeSyncTexts formatters that display its results. Pure cases check how protocol values
 * become local times and how differences and moments are written. Live cases point the client at a
 * real xinetd time service, at a ScriptedServer that sends fixed bytes on loopback, and at hosts
 * that cannot be reached. ask turns the client's answered or failed signal into one Outcome.
 */
#include "time_client.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Listening on port 0 lets the system pick a free port. The probe closes on return, so the port is
// free but not reserved.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Tries for 200 ms; used to poll until xinetd accepts connections.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// A server that gives each connection the same bytes, then closes it or keeps it open.
class ScriptedServer : public QTcpServer
{
public:
    ScriptedServer(QByteArray reply, bool close) : m_reply(std::move(reply)), m_close(close)
    {
        // Listens on loopback on any free port; tests read it back with serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, so connections that arrive together each get the
            // reply.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // Parented to the server, so each socket is deleted with it.
                socket->setParent(this);
                socket->write(m_reply);
                socket->flush();
                // Closing or keeping the connection open lets the same bytes test both ways the
                // client can reach the end of a reply.
                if (m_close)
                    socket->disconnectFromHost();
            }
        });
    }

private:
    QByteArray m_reply;
    bool m_close;
};

// Left at its defaults, it means neither signal came within the wait.
struct Outcome
{
    bool answered = false;
    QDateTime time;
    QString error;
};

// The spies are created before query so that a signal emitted during the call is still caught.
// qWaitFor processes events for up to 15 s, and a timeout returns the default Outcome.
Outcome ask(TimeClient& client, const QString& host)
{
    QSignalSpy answered(&client, &TimeClient::answered);
    QSignalSpy failed(&client, &TimeClient::failed);
    client.query(host);
    if (!QTest::qWaitFor([&] { return answered.count() + failed.count() > 0; }, 15000))
        return {};
    if (!answered.isEmpty())
        return {true, answered.first().first().toDateTime(), {}};
    return {false, {}, failed.first().first().toString()};
}

} // namespace

class TestTimeClient : public QObject
{
    Q_OBJECT

private slots:
    void protocolValuesAreLocalTimes_data()
    {
        QTest::addColumn<quint32>("seconds");
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<QDateTime>("expected");
        // The tests run in Asia/Shanghai, UTC+8.
        QTest::newRow("1970") << quint32(2208988800u) << qint64(0) << QDateTime(QDate(1970, 1, 1), QTime(8, 0));
        QTest::newRow("delay added") << quint32(2208988800u) << qint64(3) << QDateTime(QDate(1970, 1, 1), QTime(8, 0, 3));
        QTest::newRow("2026") << quint32(3974680800u) << qint64(0) << QDateTime(QDate(2025, 12, 14), QTime(14, 0));
        // After the 32-bit wrap in 2036 the count starts again at 0.
        QTest::newRow("after the wrap") << quint32(0) << qint64(0) << QDateTime(QDate(2036, 2, 7), QTime(14, 28, 16));
    }

    void protocolValuesAreLocalTimes()
    {
        QFETCH(quint32, seconds);
        QFETCH(qint64, delay);
        QFETCH(QDateTime, expected);
        QCOMPARE(TimeClient::localTimeOf(seconds, delay), expected);
    }

    void differenceLine_data()
    {
        QTest::addColumn<QDateTime>("system");
        QTest::addColumn<QDateTime>("network");
        QTest::addColumn<QString>("line");
        // differenceText writes the absolute difference in whole seconds as days, hours, minutes
        // and seconds.
        const QDateTime base(QDate(2026, 12, 14), QTime(8, 0));
        QTest::newRow("1 day 2 h 3 min 4 s") << base << base.addSecs(86400 + 2 * 3600 + 3 * 60 + 4) << "1天2小时3分4秒";
        // 999 ms truncates to 0 seconds.
        QTest::newRow("under a second") << base << base.addMSecs(999) << "0天0小时0分0秒";
        QTest::newRow("30 s behind") << base << base.addSecs(30) << "0天0小时0分30秒";
        // Swapping system and network gives the same line, so the sign is dropped.
        QTest::newRow("30 s ahead") << base.addSecs(30) << base << "0天0小时0分30秒";
        QTest::newRow("23:59:59") << base << base.addSecs(86399) << "0天23小时59分59秒";
        // A server that said nothing: 127 years back, past a 32-bit count of seconds.
        QTest::newRow("nothing read") << base << TimeClient::nothingRead() << "46370天8小时0分0秒";
    }

    void differenceLine()
    {
        QFETCH(QDateTime, system);
        QFETCH(QDateTime, network);
        QFETCH(QString, line);
        QCOMPARE(TimeSyncTexts::differenceText(system, network), line);
    }

    void momentLeavesOutMidnight()
    {
        // A midnight moment shows only the date. Otherwise the hour has no padding, minutes and
        // seconds have two digits and milliseconds are dropped.
        QCOMPARE(TimeSyncTexts::momentText(TimeClient::nothingRead()), QStringLiteral("1899-12-30"));
        QCOMPARE(TimeSyncTexts::momentText(QDateTime(QDate(2026, 1, 5), QTime(8, 5, 0, 900))),
                 QStringLiteral("2026-1-5 8:05:00"));
    }

    // xinetd's own RFC 868 service, a time server none of us wrote.
    void realTimeServerGivesTheTime()
    {
        // Looks only in these two directories; a missing xinetd fails the test rather than
        // skipping it.
        const QString xinetd = QStandardPaths::findExecutable(QStringLiteral("xinetd"), {"/usr/sbin", "/usr/bin"});
        if (xinetd.isEmpty())
            QFAIL("xinetd is not installed (tools/install-deps.sh)");
        QTemporaryDir dir;
        const quint16 port = freePort();
        QFile config(dir.filePath(QStringLiteral("xinetd.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // An internal stream time service bound to loopback on the chosen port. The user line is
        // added only when running as root.
        config.write(QStringLiteral("service time\n{\n"
                                    "    type = INTERNAL UNLISTED\n"
                                    "    id = time-stream\n"
                                    "    socket_type = stream\n"
                                    "    protocol = tcp\n"
                                    "    wait = no\n"
                                    "%1"
                                    "    bind = 127.0.0.1\n"
                                    "    port = %2\n"
                                    "}\n")
                         .arg(geteuid() == 0 ? QStringLiteral("    user = root\n") : QString())
                         .arg(port)
                         .toUtf8());
        config.close();
        QProcess server;
        // Forwards xinetd's own output into the test log.
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        // -dontfork keeps xinetd as this child process, so terminate stops it; the pid file goes
        // in the temporary directory.
        server.start(xinetd, {QStringLiteral("-dontfork"), QStringLiteral("-f"), config.fileName(),
                              QStringLiteral("-pidfile"), dir.filePath(QStringLiteral("xinetd.pid"))});
        QVERIFY(server.waitForStarted());
        // Polls for up to 10 s until xinetd listens on the port.
        QTRY_VERIFY_WITH_TIMEOUT(accepts(port), 10000);

        TimeClient client;
        client.setPort(port);
        const QDateTime before = QDateTime::currentDateTime();
        const Outcome outcome = ask(client, QStringLiteral("127.0.0.1"));
        const QDateTime after = QDateTime::currentDateTime();
        server.terminate();
        server.waitForFinished();
        QVERIFY2(outcome.answered, qPrintable(outcome.error));
        // Whole seconds on the wire: within a second of the moments around the query.
        QVERIFY(outcome.time >= before.addSecs(-1));
        QVERIFY(outcome.time <= after.addSecs(1));
    }

    void serverAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        // A valid time means the client must answer with exactly that time.
        QTest::addColumn<QDateTime>("time");    // valid: answered with it
        QTest::addColumn<QString>("errorPart"); // otherwise the error says this
        const QByteArray y1970("\x83\xaa\x7e\x80", 4);
        const QDateTime local1970(QDate(1970, 1, 1), QTime(8, 0));
        // y1970 is paired with local1970 as its expected answer, whether the server closes or not.
        QTest::newRow("four bytes, closed") << y1970 << true << local1970 << QString();
        QTest::newRow("four bytes, left open") << y1970 << false << local1970 << QString();
        // A silent server left open still counts as an answer: the client returns nothingRead
        // rather than an error.
        QTest::newRow("silent") << QByteArray() << false << TimeClient::nothingRead() << QString();
        QTest::newRow("two bytes, closed") << QByteArray("\x83\xaa", 2) << true << QDateTime() << "断开";
        // Two bytes followed by silence gives the "incomplete" error, while two bytes followed by
        // a close gives the "disconnected" error.
        QTest::newRow("two bytes, then silent") << QByteArray("\x83\xaa", 2) << false << QDateTime() << "不完整";
        QTest::newRow("closed at once") << QByteArray() << true << QDateTime() << "断开";
        QTest::newRow("garbage") << QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n") << true << QDateTime()
                                 << "不是时间服务器";
    }

    void serverAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(QDateTime, time);
        QFETCH(QString, errorPart);
        ScriptedServer server(reply, close);
        TimeClient client;
        client.setPort(server.serverPort());
        const Outcome outcome = ask(client, QStringLiteral("127.0.0.1"));
        if (time.isValid()) {
            QVERIFY2(outcome.answered, qPrintable(outcome.error));
            QCOMPARE(outcome.time, time);
        } else {
            QVERIFY(!outcome.answered);
            QVERIFY2(outcome.error.contains(errorPart), qPrintable(outcome.error));
        }
        // After an answer or a failure the client is no longer busy.
        QVERIFY(!client.isBusy());
    }

    void unreachableServers_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("errorPart");
        // The .invalid domain never resolves, so this row tests the lookup failure.
        QTest::newRow("no such name") << "no-such-host.invalid" << "找不到";
        // A port that nothing listens on gives a refused connection on loopback.
        QTest::newRow("refused") << "127.0.0.1" << "拒绝";
    }

    void unreachableServers()
    {
        QFETCH(QString, host);
        QFETCH(QString, errorPart);
        TimeClient client;
        client.setPort(freePort()); // nothing listens there
        const Outcome outcome = ask(client, host);
        QVERIFY(!outcome.answered);
        QVERIFY2(outcome.error.contains(errorPart), qPrintable(outcome.error));
        // The error message names the host that was asked.
        QVERIFY(outcome.error.contains(host));
    }
};

// Runs the tests without a GUI, with an event loop for the sockets and QProcess.
QTEST_GUILESS_MAIN(TestTimeClient)
#include "tst_time_client.moc"
