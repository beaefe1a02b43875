#include "desktop_balloon.h"
#include "test_support.h"
#include "time_announcer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
constexpr qint64 kUptime = 50 * 86400 + 7 * 3600 + 8 * 60; // past the 32-bit tick count

class SilentSpeaker final : public ClipSpeaker
{
public:
    void speak(const QStringList&) override {}
};

// The arguments of one Notify call as dbus-monitor prints them.
QString notifyCall(uint replacesId, const QString& title, const QString& body)
{
    return QStringLiteral("member=Notify\n"
                          "   string \"悦时电脑闹钟\"\n"
                          "   uint32 %1\n"
                          "   string \"dialog-information\"\n"
                          "   string \"%2\"\n"
                          "   string \"%3\"\n")
        .arg(replacesId)
        .arg(title, body);
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}

} // namespace

// Balloons reach a real notification server, dunst, on a bus of the test's own under the X
// server of tools/run-tests.sh; dbus-monitor shows what was asked of it.
class TestAnnouncementBalloon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_server;
    QProcess m_monitor;
    QString m_address;
    QByteArray m_seen;

    QDBusConnection connection() const
    {
        return QDBusConnection(QStringLiteral("announcement-test"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"),
                 "dunst needs an X server: run through tools/run-tests.sh");
        QVERIFY(m_dir.isValid());

        // A bus that starts no service by itself: dunst runs only while the test runs it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=" YUESHI_SESSION_BUS_CONFIG),
                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine());
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        const QDBusConnection bus =
            QDBusConnection::connectToBus(m_address, QStringLiteral("announcement-test"));
        QVERIFY(bus.isConnected());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        const QString config = m_dir.filePath(QStringLiteral("dunstrc"));
        QFile configFile(config);
        QVERIFY(configFile.open(QIODevice::WriteOnly));
        configFile.close();
        m_server.setProcessEnvironment(environment);
        // It warns about every icon it cannot find.
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY(bus.interface()->isServiceRegistered(kNotifications));

        // The monitor reports the name it loses on becoming one: from then on it sees every call.
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), m_address,
                         QStringLiteral("interface='org.freedesktop.Notifications'"),
                         QStringLiteral("type='error'")});
        QVERIFY(m_monitor.waitForStarted());
        QTRY_VERIFY2((m_seen += m_monitor.readAllStandardOutput()).contains("member=NameLost"),
                     m_seen + m_monitor.readAllStandardError());
    }

    void cleanupTestCase()
    {
        stopProcess(m_monitor);
        stopProcess(m_server);
        QDBusConnection::disconnectFromBus(QStringLiteral("announcement-test"));
        stopProcess(m_bus);
    }

    void init() { m_seen.clear(); }

    // What an announcement shows, as the notification server receives it: the title, and the
    // text with a real line break before the running time.
    void announcementReachesTheServer_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("body");
        QTest::newRow("full hour") << 1 << QTime(13, 0)
                                   << "现在是北京时间下午1点整\n"
                                      "您的电脑已经运行了1207小时8分钟";
        QTest::newRow("half hour") << 2 << QTime(9, 30)
                                   << "现在是北京时间上午9点30分\n"
                                      "您的电脑已经运行了1207小时8分钟";
        QTest::newRow("quarter hour") << 3 << QTime(0, 45)
                                      << "现在是北京时间凌晨0点45分\n"
                                         "您的电脑已经运行了1207小时8分钟";
    }

    void announcementReachesTheServer()
    {
        QFETCH(int, period);
        QFETCH(QTime, time);
        QFETCH(QString, body);

        ManualClock clock(QDateTime(QDate(2026, 12, 14), time));
        SilentSpeaker speaker;
        DesktopBalloon balloon(connection());
        QSignalSpy shown(&balloon, &DesktopBalloon::shown);
        TimeAnnouncer announcer(clock, speaker, balloon, [] { return true; });
        announcer.setUptime([] { return kUptime; });
        announcer.setMode(QStringLiteral("3"));
        announcer.setPeriod(period);
        announcer.tick();

        QVERIFY(shown.wait());
        QVERIFY(shown.at(0).at(0).toUInt() > 0);
        const QString expected = notifyCall(0, QStringLiteral("整点报时"), body);
        QTRY_VERIFY2((m_seen += m_monitor.readAllStandardOutput()).contains(expected.toUtf8()),
                     m_seen.constData());
    }

    // A tray icon holds one balloon: the next one takes the place of the one before.
    void nextBalloonReplacesThePrevious()
    {
        DesktopBalloon balloon(connection());
        QSignalSpy shown(&balloon, &DesktopBalloon::shown);
        balloon.show(QStringLiteral("整点报时"), QStringLiteral("第一条"));
        QVERIFY(shown.wait());
        const uint first = shown.at(0).at(0).toUInt();
        balloon.show(QStringLiteral("整点报时"), QStringLiteral("第二条"));
        QVERIFY(shown.wait());
        QCOMPARE(shown.at(1).at(0).toUInt(), first);

        const QString expected =
            notifyCall(first, QStringLiteral("整点报时"), QStringLiteral("第二条"));
        QTRY_VERIFY2((m_seen += m_monitor.readAllStandardOutput()).contains(expected.toUtf8()),
                     m_seen.constData());
    }

    // No notification server on the bus: the balloon is simply not shown.
    void withoutServerNothingIsShown()
    {
        stopProcess(m_server);
        QTRY_VERIFY(!connection().interface()->isServiceRegistered(kNotifications));
        DesktopBalloon balloon(connection());
        QSignalSpy shown(&balloon, &DesktopBalloon::shown);
        balloon.show(QStringLiteral("整点报时"), QStringLiteral("无人接收"));
        QTRY_VERIFY((m_seen += m_monitor.readAllStandardOutput())
                        .contains("org.freedesktop.DBus.Error.ServiceUnknown"));
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAnnouncementBalloon)
#include "tst_announcement_balloon.moc"
