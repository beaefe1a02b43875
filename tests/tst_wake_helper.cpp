#include "private_system_bus.h"
#include "rtc_wake_alarm.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <limits>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The real yueshi_wakealarm on a private system bus, with a stand-in polkit authority, writing
// to a FIFO in place of the RTC's wakealarm file: what it writes, in which order, and what it
// answers.
namespace {

const QString kService = QStringLiteral("org.yueshi.WakeAlarm1");
const QString kPath = QStringLiteral("/org/yueshi/WakeAlarm1");
const QString kInterface = QStringLiteral("org.yueshi.WakeAlarm1");
const QString kNotAuthorized = QStringLiteral("org.yueshi.WakeAlarm1.Error.NotAuthorized");
const QString kOutOfRange = QStringLiteral("org.yueshi.WakeAlarm1.Error.OutOfRange");
const QString kFailed = QStringLiteral("org.yueshi.WakeAlarm1.Error.Failed");

// What stands where the RTC's wakealarm file would be.
enum class Rtc
{
    Fifo,
    Missing,
    UnreadFifo
};

} // namespace

Q_DECLARE_METATYPE(Rtc)

class TestWakeHelper : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_bus;
    std::unique_ptr<QTemporaryDir> m_rtcFolder;
    QProcess m_helper;
    int m_fifo = -1;

    // A folder of RTCs with `rtc` as rtc0's wakealarm; a FIFO the test reads is open before
    // the helper starts, so everything written stays there in order.
    void makeRtcFolder(Rtc rtc)
    {
        m_rtcFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_rtcFolder->isValid());
        if (rtc == Rtc::Missing)
            return;
        QVERIFY(QDir(m_rtcFolder->path()).mkdir(QStringLiteral("rtc0")));
        const QByteArray fifo =
            QFile::encodeName(m_rtcFolder->filePath(QStringLiteral("rtc0/wakealarm")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        if (rtc == Rtc::Fifo) {
            m_fifo = ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(m_fifo >= 0);
        }
    }

    bool serviceOnBus()
    {
        return QDBusConnection::systemBus().interface()->isServiceRegistered(kService);
    }

    void startHelper(int idleSeconds)
    {
        m_helper.setProcessChannelMode(QProcess::ForwardedChannels);
        m_helper.start(QStringLiteral(YUESHI_WAKE_ALARM_PROGRAM),
                       {QStringLiteral("--rtc-folder"), m_rtcFolder->path(),
                        QStringLiteral("--idle-seconds"), QString::number(idleSeconds)});
        QVERIFY(m_helper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(serviceOnBus() || m_helper.state() == QProcess::NotRunning, 10000);
        QVERIFY2(m_helper.state() == QProcess::Running,
                 "the helper ended before it owned its name");
    }

    static QDBusMessage call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        message.setArguments(arguments);
        return QDBusConnection::systemBus().call(message, QDBus::Block, 30000);
    }

    // All the FIFO holds. The helper writes before it answers, so nothing comes later.
    QByteArray written() const
    {
        QByteArray all;
        if (m_fifo < 0)
            return all;
        char buffer[256];
        ssize_t got;
        while ((got = ::read(m_fifo, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            all.append(buffer, qMax<ssize_t>(got, 0));
        return all;
    }

    static QString checkLine()
    {
        return QStringLiteral("CheckAuthorization system-bus-name %1 org.yueshi.wakealarm.set 0 0")
            .arg(QDBusConnection::systemBus().baseService());
    }

  private slots:
    void initTestCase() { QVERIFY(m_bus.start()); }

    void cleanup()
    {
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.terminate();
            m_helper.waitForFinished();
        }
        m_bus.stopService();
        if (m_fifo >= 0)
            ::close(m_fifo);
        m_fifo = -1;
        m_rtcFolder.reset();
    }

    // Later than now and at most a day ahead, without overflow at the edges.
    void inRange_data()
    {
        QTest::addColumn<quint64>("unixTime");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("inRange");
        const qint64 now = 1'800'000'000;
        const auto at = [now](qint64 offset) { return quint64(now + offset); };
        QTest::newRow("a second ago") << at(-1) << now << false;
        QTest::newRow("now") << at(0) << now << false;
        QTest::newRow("a second ahead") << at(1) << now << true;
        QTest::newRow("a day ahead") << at(RtcWakeAlarm::kMaxAheadSeconds) << now << true;
        QTest::newRow("a day and a second ahead")
            << at(RtcWakeAlarm::kMaxAheadSeconds + 1) << now << false;
        QTest::newRow("zero") << quint64(0) << now << false;
        QTest::newRow("largest") << std::numeric_limits<quint64>::max() << now << false;
        QTest::newRow("largest signed")
            << quint64(std::numeric_limits<qint64>::max()) << now << false;
        QTest::newRow("clock before 1970") << quint64(1) << qint64(-10) << false;
    }

    void inRange()
    {
        QFETCH(quint64, unixTime);
        QFETCH(qint64, now);
        QFETCH(bool, inRange);
        QCOMPARE(RtcWakeAlarm::inRange(unixTime, now), inRange);
    }

    void calls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("offset");  // from now, for Set
        QTest::addColumn<QString>("polkit"); // the stand-in's mode; empty: no polkit on the bus
        QTest::addColumn<Rtc>("rtc");
        QTest::addColumn<QString>("error");      // empty: answered without error
        QTest::addColumn<QByteArray>("written"); // %t: the time set
        QTest::addColumn<bool>("polkitAsked");

        const QString set = QStringLiteral("Set");
        const QString clear = QStringLiteral("Clear");
        const QString allow = QStringLiteral("allow");
        const QString deny = QStringLiteral("deny");
        const qint64 day = RtcWakeAlarm::kMaxAheadSeconds;
        // Cleared first: the kernel refuses a new alarm while one is set.
        QTest::newRow("set in two minutes") << set << qint64(120) << allow << Rtc::Fifo << QString()
                                            << QByteArray("0\n%t\n") << true;
        QTest::newRow("set a day ahead")
            << set << day << allow << Rtc::Fifo << QString() << QByteArray("0\n%t\n") << true;
        QTest::newRow("set refused by polkit")
            << set << qint64(120) << deny << Rtc::Fifo << kNotAuthorized << QByteArray() << true;
        QTest::newRow("set without polkit") << set << qint64(120) << QString() << Rtc::Fifo
                                            << kNotAuthorized << QByteArray() << false;
        // Refused whoever asks: polkit is not asked.
        QTest::newRow("set in the past")
            << set << qint64(-60) << allow << Rtc::Fifo << kOutOfRange << QByteArray() << false;
        QTest::newRow("set now") << set << qint64(0) << allow << Rtc::Fifo << kOutOfRange
                                 << QByteArray() << false;
        // A minute over: the helper's clock is read a little later than the test's.
        QTest::newRow("set over a day ahead")
            << set << day + 60 << allow << Rtc::Fifo << kOutOfRange << QByteArray() << false;
        QTest::newRow("clear") << clear << qint64(0) << allow << Rtc::Fifo << QString()
                               << QByteArray("0\n") << true;
        QTest::newRow("clear refused by polkit")
            << clear << qint64(0) << deny << Rtc::Fifo << kNotAuthorized << QByteArray() << true;
        QTest::newRow("set without an RTC")
            << set << qint64(120) << allow << Rtc::Missing << kFailed << QByteArray() << true;
        QTest::newRow("clear without an RTC")
            << clear << qint64(0) << allow << Rtc::Missing << kFailed << QByteArray() << true;
        // Whatever is at the path, the helper is never stuck on it.
        QTest::newRow("set on a FIFO nobody reads")
            << set << qint64(120) << allow << Rtc::UnreadFifo << kFailed << QByteArray() << true;
    }

    void calls()
    {
        QFETCH(QString, method);
        QFETCH(qint64, offset);
        QFETCH(QString, polkit);
        QFETCH(Rtc, rtc);
        QFETCH(QString, error);
        QFETCH(QByteArray, written);
        QFETCH(bool, polkitAsked);
        makeRtcFolder(rtc);
        if (!polkit.isEmpty())
            QVERIFY(
                m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_polkit.py"), polkit));
        startHelper(60);

        const quint64 unixTime = quint64(QDateTime::currentSecsSinceEpoch() + offset);
        const QDBusMessage reply = method == QLatin1String("Set")
                                       ? call(method, {QVariant::fromValue(qulonglong(unixTime))})
                                       : call(method);
        if (error.isEmpty()) {
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
            QVERIFY(reply.arguments().isEmpty());
        } else {
            QCOMPARE(reply.errorName(), error);
            QVERIFY(!reply.errorMessage().isEmpty());
            if (error == kFailed) // names the file and the system's reason
                QVERIFY2(reply.errorMessage().contains(QStringLiteral("rtc0/wakealarm")),
                         qPrintable(reply.errorMessage()));
        }
        QCOMPARE(this->written(), QByteArray(written).replace("%t", QByteArray::number(unixTime)));
        QCOMPARE(m_bus.calls(), polkitAsked ? QStringList{checkLine()} : QStringList());
    }

    // What a caller sees of the helper: Set(t) and Clear(), nothing returned, nothing else.
    void interfaceAsIntrospected()
    {
        makeRtcFolder(Rtc::Fifo);
        startHelper(60);
        const QDBusMessage reply = QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
            QStringLiteral("Introspect")));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QMap<QString, QString> methods; // name: the arguments' types, "<" in and ">" out
        QXmlStreamReader xml(reply.arguments().constFirst().toString());
        bool inInterface = false;
        QString method;
        while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
                inInterface = attributes.value(QLatin1String("name")) == kInterface;
            else if (inInterface && xml.isStartElement() && xml.name() == QLatin1String("method"))
                methods[method = attributes.value(QLatin1String("name")).toString()];
            else if (inInterface && xml.isStartElement() && xml.name() == QLatin1String("arg"))
                methods[method] +=
                    (attributes.value(QLatin1String("direction")) == QLatin1String("out")
                         ? QLatin1Char('>')
                         : QLatin1Char('<')) +
                    attributes.value(QLatin1String("type")).toString();
            else if (inInterface && xml.isStartElement())
                methods[xml.name().toString()] = QStringLiteral("?");
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        const QMap<QString, QString> expected{{QStringLiteral("Set"), QStringLiteral("<t")},
                                              {QStringLiteral("Clear"), QString()}};
        QCOMPARE(methods, expected);
    }

    // Started by the bus for a call, it ends once idle, and the name is free again for the next
    // activation.
    void endsWhenIdle()
    {
        makeRtcFolder(Rtc::Fifo);
        startHelper(1);
        QVERIFY(m_helper.waitForFinished(10000));
        QCOMPARE(m_helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_helper.exitCode(), 0);
        QVERIFY(!serviceOnBus());
    }

    // A call that waits on polkit longer than the idle time is answered all the same; the idle
    // time then counts from its answer.
    void callWaitingOnPolkitIsAnswered()
    {
        makeRtcFolder(Rtc::Fifo);
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_polkit.py"),
                                   QStringLiteral("slow")));
        startHelper(2);
        const QDBusMessage reply = call(QStringLiteral("Clear"));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(written(), QByteArray("0\n"));
        QVERIFY(m_helper.waitForFinished(10000));
        QCOMPARE(m_helper.exitCode(), 0);
    }

    // A second helper finds the name taken and ends, leaving the first to answer.
    void secondHelperEnds()
    {
        makeRtcFolder(Rtc::Fifo);
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_polkit.py"),
                                   QStringLiteral("allow")));
        startHelper(60);
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(YUESHI_WAKE_ALARM_PROGRAM),
                     {QStringLiteral("--rtc-folder"), m_rtcFolder->path()});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(call(QStringLiteral("Clear")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(written(), QByteArray("0\n"));
    }
};

QTEST_GUILESS_MAIN(TestWakeHelper)
#include "tst_wake_helper.moc"
