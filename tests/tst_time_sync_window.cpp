/*
 * Drives the time-synchronisation dialog against a loopback TCP server that answers with four
 * big-endian bytes of seconds or stays silent, a FakeSetter that records requested times, and a
 * private system bus running a scripted timedated. Tests build the window with makeWindow, which
 * points its time client at the server's port, set the host in the editable combo box, then press
 * buttons directly or through pressInModalWindow while exec() runs. init resets both message boxes
 * and the manual clock, so shownTexts holds only what one test produced and the system-time line
 * is predictable.
 */
#include "agent_application.h"
#include "agent_message_box.h"
#include "fake_timedated.h"
#include "private_system_bus.h"
#include "system_time.h"
#include "test_support.h"
#include "time_sync_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

namespace {

// Answers each connection with the given protocol value, or says nothing.
class TimeServer : public QTcpServer
{
public:
    // Listens on a free loopback port that tests read through serverPort(). Each pending
    // connection is counted, then either left silent or given the four bytes and disconnected.
    explicit TimeServer(std::optional<quint32> seconds) : m_seconds(seconds)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                // Parenting to the server keeps the socket alive after the lambda returns and
                // deletes it with the server.
                socket->setParent(this);
                ++queries;
                // A silent server still counts the query but writes nothing and leaves the socket
                // open, so the client has to give up on its own.
                if (!m_seconds)
                    continue;
                // Most significant byte first, so the client reads the value in network byte
                // order.
                const quint32 value = qToBigEndian(*m_seconds);
                socket->write(reinterpret_cast<const char*>(&value), 4);
                socket->disconnectFromHost();
            }
        });
    }
    // Number of accepted connections; tests compare it to prove whether, and how often, the window
    // asked.
    int queries = 0;

private:
    std::optional<quint32> m_seconds;
};

// Records what the window asked to set; answers with `error`.
class FakeSetter final : public SystemTimeSetter
{
public:
    // Keeps a reference to the fixture's list, so that list must outlive the setter, which the
    // window owns.
    FakeSetter(QList<QDateTime>& calls, QString error) : m_calls(calls), m_error(std::move(error)) {}
    void setTime(const QDateTime& time, const QElapsedTimer&) override
    {
        m_calls << time;
        // Queued so that finished arrives after setTime has returned, as it would from an
        // asynchronous setter; the tests expect an empty error to count as success.
        QMetaObject::invokeMethod(this, [this] { emit finished(m_error); }, Qt::QueuedConnection);
    }
    bool isBusy() const override { return false; }

private:
    QList<QDateTime>& m_calls;
    QString m_error;
};

// 2026-12-14 08:00:30 in Asia/Shanghai as seconds since 1900 UTC.
constexpr quint32 kServerSeconds = 4006195230u;
// The wall-clock form of kServerSeconds in the zone named above; compared with the time FakeSetter
// records.
const QDateTime kServerTime(QDate(2026, 12, 14), QTime(8, 0, 30));

AgentApplication& app()
{
    // Valid only because main builds an AgentApplication before any test runs; the cast is
    // unchecked.
    return *static_cast<AgentApplication*>(QCoreApplication::instance());
}

} // namespace

class TestTimeSyncWindow : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_systemBus;
    // 30 seconds before kServerTime, so the difference line reads 0天0小时0分30秒.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(8, 0))};
    AgentMessageBox m_messages;
    QList<QDateTime> m_setCalls;

    // The port must be redirected before any button press, because the client connects when a
    // button is clicked.
    std::unique_ptr<TimeSyncWindow> makeWindow(quint16 port, const QString& setError = {})
    {
        auto window = std::make_unique<TimeSyncWindow>(m_clock, m_messages,
                                                       std::make_unique<FakeSetter>(m_setCalls, setError));
        window->timeClient().setPort(port);
        return window;
    }

    // Finds labels by object name; an unknown name would dereference a null pointer.
    static QString line(TimeSyncWindow& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // Presses a button while the window runs modally, as the user does, and closes it once
    // `done` holds.
    static void pressInModalWindow(TimeSyncWindow& window, const char* button, const std::function<bool()>& done)
    {
        // A zero-delay timer fires only once exec() has started its event loop, so the click
        // happens inside the modal loop, as a user's would.
        QTimer::singleShot(0, &window, [&window, button] {
            window.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        QTimer poll;
        // Every 20 ms done is checked and the window's closing button is pressed, which lets
        // exec() return; if done never holds, the test hangs.
        QObject::connect(&poll, &QTimer::timeout, &window, [&window, &done] {
            if (done())
                window.findChild<QPushButton*>(QStringLiteral("bsSkinButton2"))->click();
        });
        poll.start(20);
        window.exec();
    }

private slots:
    void initTestCase() { QVERIFY(m_systemBus.start()); }

    void cleanup() { m_systemBus.stopService(); }

    void init()
    {
        // Replaced wholesale so that queued answers and recorded texts from the last test do not
        // leak; the new box must be told again to keep its texts.
        m_messages = AgentMessageBox();
        m_messages.keepShownTexts();
        app().errorBox() = AgentMessageBox();
        app().errorBox().keepShownTexts();
        m_setCalls.clear();
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    }

    // Built directly rather than through makeWindow because no server is involved.
    void freshWindowPresetsTheFirstOfTwelveServers()
    {
        TimeSyncWindow window(m_clock, m_messages, std::make_unique<FakeSetter>(m_setCalls, QString()));
        auto* box = window.findChild<QComboBox*>(QStringLiteral("ComboBox"));
        QCOMPARE(box->count(), 12);
        QVERIFY(box->isEditable());
        QCOMPARE(box->currentText(), TimeSyncWindow::servers().first());
        QCOMPARE(window.windowTitle(), QStringLiteral("校对时间"));
        QCOMPARE(line(window, "Label1"), QStringLiteral("系统时间："));
    }

    // With a blank host both the get-time and the sync button show the same warning; one Ok is
    // queued for each box, and the server must see no connection.
    void emptyHostAsksNothing()
    {
        TimeServer server(kServerSeconds);
        auto window = makeWindow(server.serverPort());
        window->findChild<QComboBox*>(QStringLiteral("ComboBox"))->setEditText(QString());
        m_messages.setNextAnswer(QMessageBox::Ok);
        m_messages.setNextAnswer(QMessageBox::Ok);
        window->bsSkinButton1Click();
        window->bsSkinButton3Click();
        QCOMPARE(m_messages.shownTexts(), QStringList(2, QStringLiteral("服务器地址不能为空！")));
        QCOMPARE(server.queries, 0);
    }

    // While the window waits for the server the agent's timers and events go on.
    void getTimeShowsTheLinesWithoutBlocking()
    {
        TimeServer server(kServerSeconds);
        auto window = makeWindow(server.serverPort());
        window->findChild<QComboBox*>(QStringLiteral("ComboBox"))->setEditText(QStringLiteral("127.0.0.1"));
        int ticks = 0;
        QTimer agentTimer;
        // A zero-interval timer on the test object; a positive count shows that events kept
        // flowing while the window waited for the server.
        connect(&agentTimer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        agentTimer.start(0);
        pressInModalWindow(*window, "bsSkinButton1", [&] { return line(*window, "Label2") != QStringLiteral("网络时间："); });
        // Hours have no leading zero. Label3 is derived as 8:00:30 − 8:00:00 = 0 days, 0 hours, 0
        // minutes, 30 seconds.
        QCOMPARE(line(*window, "Label2"), QStringLiteral("网络时间：2026-12-14 8:00:30"));
        QCOMPARE(line(*window, "Label1"), QStringLiteral("系统时间：2026-12-14 8:00:00"));
        QCOMPARE(line(*window, "Label3"), QStringLiteral("相差时间：0天0小时0分30秒"));
        QVERIFY(ticks > 0);
        // Only fetching the time must neither set the clock nor show a message.
        QVERIFY(m_setCalls.isEmpty());
        QVERIFY(m_messages.shownTexts().isEmpty());
    }

    void syncOutcomes_data()
    {
        QTest::addColumn<bool>("serverSpeaks");
        QTest::addColumn<QString>("setError");
        QTest::addColumn<int>("setCalls");
        QTest::addColumn<QString>("message");
        // Each row gives server behaviour, setter error, expected setter calls and the one text
        // expected in the message box.
        QTest::newRow("clock set") << true << QString() << 1 << "校对时间成功！";
        // The success message only when the clock was actually set.
        QTest::newRow("authorisation refused") << true << "没有修改系统时间的权限" << 1
                                               << "系统时间没有修改：没有修改系统时间的权限";
        // With a silent server the setter is never called.
        QTest::newRow("server silent") << false << QString() << 0 << "时间服务器没有回答，系统时间没有修改。";
    }

    void syncOutcomes()
    {
        QFETCH(bool, serverSpeaks);
        QFETCH(QString, setError);
        QFETCH(int, setCalls);
        QFETCH(QString, message);
        // std::nullopt makes the server silent.
        TimeServer server(serverSpeaks ? std::optional<quint32>(kServerSeconds) : std::nullopt);
        auto window = makeWindow(server.serverPort(), setError);
        window->findChild<QComboBox*>(QStringLiteral("ComboBox"))->setEditText(QStringLiteral("127.0.0.1"));
        m_messages.setNextAnswer(QMessageBox::Ok);
        // The window is closed as soon as any message has been shown.
        pressInModalWindow(*window, "bsSkinButton3", [&] { return !m_messages.shownTexts().isEmpty(); });
        QCOMPARE(m_messages.shownTexts(), QStringList{message});
        QCOMPARE(m_setCalls.size(), setCalls);
        if (setCalls)
            QCOMPARE(m_setCalls.first(), kServerTime);
        // Once to set the clock, once for the lines.
        QCOMPARE(server.queries, 2);
        // Without an answer the line still changes, to the date-only text expected here.
        QCOMPARE(line(*window, "Label2"),
                 serverSpeaks ? QStringLiteral("网络时间：2026-12-14 8:00:30") : QStringLiteral("网络时间：1899-12-30"));
    }

    // Closed (退出程序) while timedated waits for an authorisation or is tried again: the clock's
    // setting finishes without the window, and the user's automatic synchronisation ends on as
    // it was, also when the agent ends before it has finished.
    void closedHalfWayPutsSynchronisationBack_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("closedAfter"); // the start of the last call logged
        QTest::addColumn<bool>("agentEnds");      // right after the window
        QTest::addColumn<QString>("said");        // part of the warning; empty: none
        // mode is passed to the bus script as its argument and chooses how the scripted timedated
        // behaves.
        QTest::newRow("during the prompt") << "accept+slow"
                                           << "SetNTP False" << false << QString();
        QTest::newRow("during the retries") << "accept+busy"
                                            << "SetTime" << false << QString();
        // Only a failure is said once the window is gone.
        QTest::newRow("during the prompt, then refused") << "refuse+slow"
                                                         << "SetNTP False" << false << "权限";
        QTest::newRow("during the prompt, agent ending") << "accept+slow"
                                                         << "SetNTP False" << true << QString();
        QTest::newRow("during the retries, agent ending") << "accept+stuck"
                                                          << "SetTime" << true << QString();
    }

    void closedHalfWayPutsSynchronisationBack()
    {
        QFETCH(QString, mode);
        QFETCH(QString, closedAfter);
        QFETCH(bool, agentEnds);
        QFETCH(QString, said);
        QVERIFY(m_systemBus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_timedated.py"),
                                         mode));
        // The real time: an earlier one is refused before timedated is asked.
        constexpr qint64 kSecondsFrom1900To1970 = 2208988800;
        // Seconds since 1970 are shifted to the 1900 origin the protocol uses: for example, 0
        // becomes 2208988800.
        TimeServer server(quint32(QDateTime::currentSecsSinceEpoch() + kSecondsFrom1900To1970));
        // The window's parent; the setter is expected to become its child so it can outlive the
        // window, as checked below.
        auto agent = std::make_unique<QWidget>();
        auto* window = new TimeSyncWindow(m_clock, m_messages,
                                          std::make_unique<TimedatedTimeSetter>(), agent.get());
        window->timeClient().setPort(server.serverPort());
        window->findChild<QComboBox*>(QStringLiteral("ComboBox"))
            ->setEditText(QStringLiteral("127.0.0.1"));
        // Clicked without exec(), so the test's own waits drive the event loop.
        window->findChild<QPushButton*>(QStringLiteral("bsSkinButton3"))->click();
        // Waits up to 10 s until the last logged bus call starts with closedAfter, so the window
        // is deleted at that point of the exchange.
        QTRY_VERIFY_WITH_TIMEOUT(!m_systemBus.calls().isEmpty() &&
                                     m_systemBus.calls().constLast().startsWith(closedAfter),
                                 10000);
        delete window;
        if (agentEnds) {
            // Destroying the parent takes the pending setter with it before it finishes.
            agent.reset();
        } else {
            // Set (or refused), and the synchronisation put back; the setter then goes.
            if (!said.isEmpty())
                m_messages.setNextAnswer(QMessageBox::Ok);
            // The setter must still turn automatic synchronisation back on, leave the parent's
            // children, and log "time set" only in rows that expect no warning.
            QTRY_VERIFY_WITH_TIMEOUT(
                m_systemBus.calls().contains(QStringLiteral("SetNTP True True")), 10000);
            QTRY_VERIFY(agent->findChildren<SystemTimeSetter*>().isEmpty());
            QCOMPARE(m_systemBus.calls().contains(QStringLiteral("time set")), said.isEmpty());
        }
        // In every row, agent ended or not, the synchronisation must end enabled.
        QCOMPARE(settledSynchronisation(), QVariant(true));
        if (said.isEmpty()) {
            QVERIFY(m_messages.shownTexts().isEmpty());
        } else {
            QCOMPARE(m_messages.shownTexts().size(), 1);
            QVERIFY2(m_messages.shownTexts().first().contains(said),
                     qPrintable(m_messages.shownTexts().first()));
        }
    }

    // A refused connection goes to the agent's general error handler; the lines stay and no
    // success is reported.
    void refusedConnectionReachesTheErrorHandler()
    {
        // The probe server is destroyed at the end of the block, so nothing listens on this port
        // and the connection is expected to be refused.
        quint16 port;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        auto window = makeWindow(port);
        window->findChild<QComboBox*>(QStringLiteral("ComboBox"))->setEditText(QStringLiteral("127.0.0.1"));
        // The refusal goes to the application's error box, not the window's, so the answer is
        // queued there.
        app().errorBox().setNextAnswer(QMessageBox::Ok);
        pressInModalWindow(*window, "bsSkinButton3", [] { return !app().errorBox().shownTexts().isEmpty(); });
        QCOMPARE(app().errorBox().shownTexts().size(), 1);
        QVERIFY(app().errorBox().shownTexts().first().contains(QStringLiteral("拒绝")));
        QVERIFY(m_messages.shownTexts().isEmpty());
        QVERIFY(m_setCalls.isEmpty());
        // The network-time line stays bare and the get-time button is enabled again.
        QCOMPARE(line(*window, "Label2"), QStringLiteral("网络时间："));
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("bsSkinButton1"))->isEnabled());
    }
};

int main(int argc, char* argv[])
{
    // Must exist before any test calls app().
    AgentApplication app(argc, argv);
    TestTimeSyncWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_time_sync_window.moc"
