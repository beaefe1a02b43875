#include "agent_window.h"
#include "clock_dial.h"
#include "clock_frames.h"
#include "desktop_clock.h"
#include "settings_keys.h"
#include "test_support.h"
#include "wall_clock_alarm.h"
#include "watched_file.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <functional>

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Counts the paints a widget receives and keeps the part each one painted.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }
    QList<QRect> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted << static_cast<QPaintEvent*>(event)->region().boundingRect();
        return false;
    }
};

// The system clock as the face meets it: now() loads the time zone afresh, timeOfDay() keeps to
// the zone last loaded.
class ZoneClock final : public Clock
{
public:
    QDateTime now() const override
    {
        ++fullAnswers;
        m_loadedShift = zoneShift;
        return moment.addSecs(zoneShift);
    }
    QTime timeOfDay() const override { return moment.addSecs(m_loadedShift).time(); }

    QDateTime moment;
    qint64 zoneShift = 0; // seconds the zone now set lies ahead of the first
    mutable int fullAnswers = 0;

private:
    mutable qint64 m_loadedShift = 0;
};

// A way of telling the time: the system clock moved by a set amount, in a zone of a set offset.
struct TimeBase
{
    qint64 offsetMs = 0;
    int utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    QDateTime at(qint64 systemMs) const
    {
        return QDateTime::fromMSecsSinceEpoch(systemMs + offsetMs, Qt::OffsetFromUTC, utcOffset);
    }
};

// The system clock moved by a set amount: the X server times the frames by its own clock, so the
// face must be shown real seconds, yet at a time of day a test chooses. Its zone can be changed
// as the system's is: the moment stays, the time of day moves.
class OffsetClock final : public Clock
{
public:
    QDateTime now() const override { return base.at(QDateTime::currentMSecsSinceEpoch()); }
    void startAt(QTime local)
    {
        const QDateTime wanted(QDate::currentDate(), local, Qt::OffsetFromUTC, base.utcOffset);
        base.offsetMs = wanted.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    }

    TimeBase base;
};

// Fails the test on any error the X server sends the program, on its own connection (as the
// event loop reads it) or on the frames' connection (which the program reads and reports).
class XcbErrorWatch final : public QAbstractNativeEventFilter
{
public:
    XcbErrorWatch()
    {
        errors.clear();
        s_previous = qInstallMessageHandler(&XcbErrorWatch::handle);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XcbErrorWatch() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        qInstallMessageHandler(s_previous);
    }
    XcbErrorWatch(const XcbErrorWatch&) = delete;
    XcbErrorWatch& operator=(const XcbErrorWatch&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && event->response_type == 0) {
            const auto* error = static_cast<const xcb_generic_error_t*>(message);
            errors << QStringLiteral("XCB error %1 of request %2.%3 on the program's connection")
                          .arg(error->error_code)
                          .arg(error->major_code)
                          .arg(error->minor_code);
        }
        return false;
    }

    static inline QStringList errors;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("XCB error")))
            errors << message;
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// Counts the exposures of a window.
class ExposeCounter : public QObject
{
public:
    explicit ExposeCounter(QWindow& window) : QObject(&window) { window.installEventFilter(this); }
    int exposures = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            ++exposures;
        return false;
    }
};

// A desktop clock shown at (100, 100) under the X server of the test, at a time of day the test
// chooses.
struct ServerClock
{
    ServerClock(const QString& configPath, QTime startAt) : settings(configPath)
    {
        time.startAt(startAt);
        settings.writeNumber(SettingKeys::kClockLeft, 100);
        settings.writeNumber(SettingKeys::kClockTop, 100);
    }

    // Whether it shows, and leaves its seconds to the server.
    bool show()
    {
        clock.showAtStoredPosition();
        return QTest::qWaitForWindowExposed(&clock) && clock.face().isLeftToServer();
    }

    XcbErrorWatch errors;
    OffsetClock time;
    SettingsFile settings;
    DesktopClock clock{time, settings};
};

// The clients of this process on the X server but the program's own connection: the frames'.
static QList<uint32_t> otherClientsOfThisProcess(xcb_connection_t* connection)
{
    xcb_res_client_id_spec_t everyClient{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> answer(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &everyClient), nullptr),
        &std::free);
    QList<uint32_t> clients;
    if (!answer)
        return clients;
    const uint32_t own = xcb_get_setup(connection)->resource_id_base;
    for (auto it = xcb_res_query_client_ids_ids_iterator(answer.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // Each answer starts with the client and the kind of id that follows.
        struct
        {
            uint32_t client;
            uint32_t kind;
        } id;
        std::memcpy(&id, it.data, sizeof id);
        if ((id.kind & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4
            && *xcb_res_client_id_value_value(it.data) == uint32_t(getpid()) && id.client != own)
            clients << id.client;
    }
    return clients;
}

class TestDesktopClock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(7, 0))};
    RecordingActions m_actions;
    QHash<QTime, QImage> m_painted; // whole paints of the face, by the second shown

    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }

    static void send(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    }

private slots:
    void init()
    {
        QFile::remove(configPath());
        QFile::remove(m_dir.filePath(QStringLiteral("data.tdb")));
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(7, 0)));
    }

    void handAngles_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");
        QTest::newRow("noon") << QTime(12, 0) << 0.0 << 0.0 << 0.0;
        QTest::newRow("3:30:15") << QTime(3, 30, 15) << 105.0 << 180.0 << 90.0;
        QTest::newRow("15:30") << QTime(15, 30) << 105.0 << 180.0 << 0.0;
        // The second hand steps: no sweep within the second.
        QTest::newRow("fraction") << QTime(9, 45, 59, 900) << 292.5 << 270.0 << 354.0;
    }

    void handAngles()
    {
        QFETCH(QTime, time);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        QCOMPARE(ClockDial::hourAngle(time), hour);
        QCOMPARE(ClockDial::minuteAngle(time), minute);
        QCOMPARE(ClockDial::secondAngle(time), second);
    }

    void handsRunFromBehindTheCentre()
    {
        const QLineF second = ClockDial::handLine(QPointF(64, 64), 90, ClockDial::kSecondHand);
        QCOMPARE(second.p1(), QPointF(53, 64));
        QCOMPARE(second.p2(), QPointF(102, 64));
        const QLineF minute = ClockDial::handLine(QPointF(64, 64), 0, ClockDial::kMinuteHand);
        QCOMPARE(minute.p1().y(), 70.0);
        QCOMPARE(minute.p2().y(), 32.0);
    }

    void positionKeptInView_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("placed");
        // Two screens side by side; the first is the primary.
        QTest::newRow("first start") << QPoint(800, 50) << QPoint(800, 50);
        QTest::newRow("on the second screen") << QPoint(2500, 900) << QPoint(2500, 900);
        QTest::newRow("partly off the edge") << QPoint(-60, -60) << QPoint(-60, -60);
        QTest::newRow("far left") << QPoint(-5000, 300) << QPoint(0, 300);
        QTest::newRow("below everything") << QPoint(700, 4000) << QPoint(700, 1080 - 124);
        QTest::newRow("far right") << QPoint(9000, -900) << QPoint(1920 - 124, 0);
    }

    void positionKeptInView()
    {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        QCOMPARE(ClockDial::keepInView(stored, QSize(124, 124), screens, screens.first()), placed);
    }

    // The frames planned for the server: which seconds, when on the server's clock, over which
    // ground. "09:16:00-09:16:59@0" is a run of frames from one second to another over ground 0,
    // the first of which paints that ground anew with its minute.
    void framePlan_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("serverAhead");
        QTest::addColumn<QDateTime>("queuedThrough"); // invalid: nothing waits
        QTest::addColumn<int>("queuedGround");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QTime>("nextPlan");
        const QTimeZone china("Asia/Shanghai");
        const QTimeZone nepal("Asia/Kathmandu"); // a quarter past China's hour, less two hours
        const QTimeZone berlin("Europe/Berlin");
        const auto at = [](int year, int month, int day, QTime time, const QTimeZone& zone) {
            return QDateTime(QDate(year, month, day), time, zone);
        };
        const QDateTime lastSecond = at(2026, 12, 14, QTime(9, 15, 59), china);

        QTest::newRow("shown mid-minute") << at(2026, 12, 14, QTime(9, 15, 30, 400), china) << qint64(5000)
                                          << QDateTime() << 0 << "09:15:31-09:15:59@1" << false << QTime(9, 15, 58, 2);
        QTest::newRow("shown just before the minute")
            << at(2026, 12, 14, QTime(9, 15, 58, 500), china) << qint64(5000) << QDateTime() << 0
            << "09:15:59-09:15:59@1 09:16:00-09:16:59@0" << false << QTime(9, 16, 58, 2);
        QTest::newRow("the next minute on time")
            << at(2026, 12, 14, QTime(9, 15, 58, 2), china) << qint64(5000) << lastSecond << 1
            << "09:16:00-09:16:59@0" << false << QTime(9, 16, 58, 2);
        QTest::newRow("the hour") << at(2026, 12, 14, QTime(9, 59, 58, 2), china) << qint64(5000)
                                  << at(2026, 12, 14, QTime(9, 59, 59), china) << 0 << "10:00:00-10:00:59@1"
                                  << false << QTime(10, 0, 58, 2);
        QTest::newRow("a plan come late") << at(2026, 12, 14, QTime(9, 16, 3, 200), china) << qint64(5000)
                                          << lastSecond << 1 << "09:16:04-09:16:59@0" << false << QTime(9, 16, 58, 2);
        QTest::newRow("wall clock set") << at(2026, 12, 14, QTime(9, 15, 40, 700), china) << qint64(-3000)
                                        << lastSecond << 1 << "09:15:41-09:15:59@0" << true << QTime(9, 15, 58, 2);
        QTest::newRow("server clock drifts a little")
            << at(2026, 12, 14, QTime(9, 15, 58, 2), china) << qint64(5040) << lastSecond << 1
            << "09:16:00-09:16:59@0" << false << QTime(9, 16, 58, 2);
        // The minute after China's 9:15 is 7:01 in Nepal: of the same parity, yet the grounds
        // take turns.
        QTest::newRow("zone changed by an odd number of minutes")
            << at(2026, 12, 14, QTime(9, 15, 58, 2), china).toTimeZone(nepal) << qint64(5000) << lastSecond << 1
            << "07:01:00-07:01:59@0" << false << QTime(7, 1, 58, 2);
        QTest::newRow("daylight saving time begins")
            << at(2026, 3, 29, QTime(1, 59, 58, 2), berlin) << qint64(5000) << at(2026, 3, 29, QTime(1, 59, 59), berlin)
            << 0 << "03:00:00-03:00:59@1" << false << QTime(3, 0, 58, 2);
        // The hour from 2:00 to 2:59 comes twice.
        const auto utc = [](QTime time, const QTimeZone& zone) {
            return QDateTime(QDate(2026, 10, 25), time, Qt::UTC).toTimeZone(zone);
        };
        QTest::newRow("daylight saving time ends")
            << utc(QTime(0, 59, 58, 2), berlin) << qint64(5000) << utc(QTime(0, 59, 59), berlin) << 1
            << "02:00:00-02:00:59@0" << false << QTime(2, 0, 58, 2);
    }

    void framePlan()
    {
        QFETCH(QDateTime, now);
        QFETCH(qint64, serverAhead);
        QFETCH(QDateTime, queuedThrough);
        QFETCH(int, queuedGround);
        QFETCH(QString, frames);
        QFETCH(bool, dropped);
        QFETCH(QTime, nextPlan);
        ClockFrames::Queued queued;
        if (queuedThrough.isValid()) {
            queued.throughMs = queuedThrough.toMSecsSinceEpoch();
            queued.serverAheadMs = 5000;
            queued.minute = QTime(queuedThrough.time().hour(), queuedThrough.time().minute());
            queued.ground = queuedGround;
        }
        const ClockFrames::Plan plan = ClockFrames::plan(now, serverAhead, queued);

        QStringList runs;
        qint64 wallMs = now.toMSecsSinceEpoch() / 1000 * 1000 + 1000;
        if (!dropped)
            wallMs = std::max(wallMs, queued.throughMs + 1000);
        for (const ClockFrames::Frame& frame : plan.frames) {
            // Each second, on the server's clock, showing the wall clock's time in now's zone.
            QCOMPARE(frame.serverMs, wallMs + serverAhead);
            QCOMPARE(frame.shown, QDateTime::fromMSecsSinceEpoch(wallMs, now.timeZone()).time());
            wallMs += 1000;
            const QString second = frame.shown.toString(QStringLiteral("HH:mm:ss"));
            const QString ground = u'@' + QString::number(frame.ground);
            if (frame.newGround) {
                runs << second + u'-' + second + ground;
            } else {
                QVERIFY2(!runs.isEmpty(), "the first frame paints its ground");
                QVERIFY(runs.last().endsWith(ground));
                runs.last() = runs.last().left(9) + second + ground;
            }
        }
        QCOMPARE(runs.join(u' '), frames);
        QCOMPARE(plan.dropQueued, dropped);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(plan.nextPlanMs, now.timeZone()).time(), nextPlan);
        // What waits afterwards is what the next plan goes on from.
        QCOMPARE(plan.queued.throughMs, plan.frames.last().serverMs - serverAhead);
        QCOMPARE(plan.queued.serverAheadMs, serverAhead);
        QCOMPARE(plan.queued.ground, plan.frames.last().ground);
    }

    void firstStartShowsTheClock()
    {
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        AgentWindow window(m_dir.path(), m_clock);
        QVERIFY(window.start(m_actions));
        DesktopClock* clock = window.desktopClock();
        QVERIFY(clock);
        QVERIFY(clock->isVisible());
        QCOMPARE(clock->size(), QSize(124, 124));
        QVERIFY(clock->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(clock->windowFlags() & Qt::WindowStaysOnBottomHint);
        QCOMPARE(clock->windowFlags() & Qt::WindowType_Mask, Qt::Tool); // no taskbar button
        QCOMPARE(window.tray().clock->text(), QStringLiteral("隐藏时钟"));
        // At 800, 50 where the screen has room for it.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(clock->pos(), ClockDial::keepInView({800, 50}, {124, 124}, {screen}, screen));
    }

    void dragMovesAndStoresThePosition()
    {
        SettingsFile settings(configPath());
        settings.writeNumber(SettingKeys::kClockLeft, 100);
        settings.writeNumber(SettingKeys::kClockTop, 60);
        DesktopClock clock(m_clock, settings);
        clock.showAtStoredPosition();
        QCOMPARE(clock.pos(), QPoint(100, 60));

        send(clock, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
        send(clock, QEvent::MouseMove, {65, 55}, Qt::NoButton, Qt::LeftButton);
        // The window moved under the pointer: the second step is relative to its new place.
        send(clock, QEvent::MouseMove, {65, 55}, Qt::NoButton, Qt::LeftButton);
        send(clock, QEvent::MouseButtonRelease, {65, 55}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clock.pos(), QPoint(130, 70));
        QCOMPARE(settings.readNumber(SettingKeys::kClockLeft), 130);
        QCOMPARE(settings.readNumber(SettingKeys::kClockTop), 70);
    }

    void rightButtonOpensTheMenuWithoutMoving()
    {
        SettingsFile settings(configPath());
        DesktopClock clock(m_clock, settings);
        clock.showAtStoredPosition();
        const QPoint before = clock.pos();
        send(clock, QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
        send(clock, QEvent::MouseMove, {80, 70}, Qt::NoButton, Qt::RightButton);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(80, 70), clock.mapToGlobal(QPoint(80, 70)));
        QCoreApplication::sendEvent(&clock, &menuEvent);
        send(clock, QEvent::MouseButtonRelease, {80, 70}, Qt::RightButton, Qt::NoButton);
        QTRY_VERIFY(clock.menu().isVisible());
        QCOMPARE(clock.pos(), before);
        QVERIFY(!QFile::exists(configPath()));
        clock.menu().close();
    }

    void hidingAndShowingAgainUsesTheLastPosition()
    {
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        SettingsFile settings(configPath());
        settings.writeNumber(SettingKeys::kClockLeft, 40);
        settings.writeNumber(SettingKeys::kClockTop, 30);
        AgentWindow window(m_dir.path(), m_clock);
        QVERIFY(window.start(m_actions));
        QPointer<DesktopClock> first = window.desktopClock();
        QVERIFY(first);

        // The clock's own menu.
        first->menu().actions().first()->trigger();
        QVERIFY(!window.desktopClock());
        QTRY_VERIFY(!first); // released, not only hidden
        QCOMPARE(window.tray().clock->text(), QStringLiteral("显示时钟"));
        QCOMPARE(settings.readFlag(SettingKeys::kShowClock), false);

        settings.writeNumber(SettingKeys::kClockLeft, 200);
        window.tray().clock->trigger();
        QVERIFY(window.desktopClock() && window.desktopClock()->isVisible());
        QCOMPARE(window.desktopClock()->pos(), QPoint(200, 30));
        QCOMPARE(window.tray().clock->text(), QStringLiteral("隐藏时钟"));
        QCOMPARE(settings.readFlag(SettingKeys::kShowClock), true);

        window.tray().clock->trigger();
        QVERIFY(!window.desktopClock());
        QCOMPARE(settings.readFlag(SettingKeys::kShowClock), false);
    }

    void startWithClockOffShowsNone()
    {
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        SettingsFile(configPath()).writeFlag(SettingKeys::kShowClock, false);
        AgentWindow window(m_dir.path(), m_clock);
        QVERIFY(window.start(m_actions));
        QVERIFY(!window.desktopClock());
        QCOMPARE(window.tray().clock->text(), QStringLiteral("显示时钟"));
    }

    void positionOffEveryScreenIsBroughtBack()
    {
        SettingsFile settings(configPath());
        settings.writeNumber(SettingKeys::kClockLeft, -5000);
        settings.writeNumber(SettingKeys::kClockTop, 20000);
        DesktopClock clock(m_clock, settings);
        clock.showAtStoredPosition();
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(clock.geometry()));
        // Moved into view, not forgotten: the file keeps what the user stored.
        QCOMPARE(settings.readNumber(SettingKeys::kClockLeft), -5000);
    }

    // The face follows the clock second by second and stops waking when hidden.
    void faceStepsWithTheSecondAndSleepsWhenHidden()
    {
        SettingsFile settings(configPath());
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 15, 7, 400)));
        DesktopClock clock(m_clock, settings);
        clock.showAtStoredPosition();
        QCOMPARE(clock.face().shownTime(), QTime(9, 15, 7));
        QVERIFY(clock.face().isTicking());
        m_clock.advanceSeconds(1);
        QTRY_COMPARE(clock.face().shownTime(), QTime(9, 15, 8));
        clock.hide();
        QVERIFY(!clock.face().isTicking());
    }

    // Each second the face asks only the time of day; once a minute it asks the full answer,
    // which takes in a time zone set meanwhile.
    void faceTakesInANewZoneEachMinute()
    {
        SettingsFile settings(configPath());
        ZoneClock clock;
        clock.moment = QDateTime(QDate(2026, 12, 14), QTime(9, 15, 57, 400));
        DesktopClock desktopClock(clock, settings);
        desktopClock.showAtStoredPosition();
        QCOMPARE(desktopClock.face().shownTime(), QTime(9, 15, 57));
        QCOMPARE(clock.fullAnswers, 1);

        clock.zoneShift = 3600;
        clock.moment = clock.moment.addSecs(1);
        QTRY_COMPARE(desktopClock.face().shownTime().second(), 58);
        clock.moment = clock.moment.addSecs(1);
        QTRY_COMPARE(desktopClock.face().shownTime().second(), 59);
        QCOMPARE(clock.fullAnswers, 1);
        clock.moment = clock.moment.addSecs(1);
        QTRY_COMPARE(desktopClock.face().shownTime(), QTime(10, 16, 0));
        QCOMPARE(clock.fullAnswers, 2);
        clock.moment = clock.moment.addSecs(1);
        QTRY_COMPARE(desktopClock.face().shownTime(), QTime(10, 16, 1));
        QCOMPARE(clock.fullAnswers, 2);
    }

    // One paint a second, of the part the hands swept and no more: the second hand alone within
    // a minute, all three at the hour.
    void eachSecondPaintsOnceWhereTheHandsMoved()
    {
        SettingsFile settings(configPath());
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 59, 58, 500)));
        DesktopClock clock(m_clock, settings);
        PaintRecorder* recorder = new PaintRecorder(clock.face());
        clock.showAtStoredPosition();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QTRY_VERIFY(!recorder->painted.isEmpty());

        const QRect dial(0, 0, ClockDial::kDialSize, ClockDial::kDialSize);
        QTime shown = clock.face().shownTime();
        for (int step = 0; step < 3; ++step) {
            recorder->painted.clear();
            m_clock.advanceSeconds(1);
            QTRY_VERIFY(clock.face().shownTime() != shown);
            const QTime now = clock.face().shownTime();
            // One paint for the step, none left over from the one before.
            QCOMPARE(recorder->painted.size(), 1);
            QRect swept;
            for (const auto& hand : {std::pair{&ClockDial::hourAngle, ClockDial::kHourHand},
                                     std::pair{&ClockDial::minuteAngle, ClockDial::kMinuteHand},
                                     std::pair{&ClockDial::secondAngle, ClockDial::kSecondHand}}) {
                if (hand.first(shown) != hand.first(now))
                    swept |= ClockDial::handBounds(ClockDial::kCentre, hand.first(shown), hand.second)
                        | ClockDial::handBounds(ClockDial::kCentre, hand.first(now), hand.second);
            }
            QCOMPARE(recorder->painted.first(), swept & dial);
            shown = now;
        }
        QCOMPARE(shown, QTime(10, 0, 1));
    }

    // The dial inside its rim, as the window shows it: the hands' whole reach. (The offscreen
    // platform neither masks nor clears the window, so the rim's translucent edge would show
    // leftover pixels.)
    static QImage shown(DesktopClock& clock)
    {
        return shownPart(clock.screen()->grabWindow(clock.winId()).toImage(), clock.face().pos());
    }

    static QImage shownPart(const QImage& grabbed, QPoint faceAt)
    {
        QImage image(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        const QPoint centre = ClockDial::kCentre + faceAt;
        const int r = ClockDial::kSecondHand.length + 12;
        p.setClipRegion(QRegion(QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1), QRegion::Ellipse));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, grabbed);
        return image;
    }

    // Pixels that differ by more than a level or two in some channel: blending within a clip
    // may round differently where the hands cross, a hand left behind differs by far more.
    static int differingPixels(const QImage& a, const QImage& b)
    {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                    || std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2)
                    ++differing;
            }
        }
        return differing;
    }

    // Each second only the hands' part of the window is painted again: what the window then
    // shows must be what a whole new paint of that second shows, with no trace of the hands
    // where they were.
    void stepRepaintsMatchWholePaints()
    {
        SettingsFile settings(configPath());
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 59, 58, 500)));
        DesktopClock clock(m_clock, settings);
        PaintCounter* counter = new PaintCounter(clock.face());
        clock.showAtStoredPosition();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QTRY_VERIFY(counter->paints > 0);
        QImage previous = shown(clock);

        // The second hand alone, then all three hands at the hour.
        for (const QTime& next : {QTime(9, 59, 59), QTime(10, 0, 0), QTime(10, 0, 1)}) {
            const int paints = counter->paints;
            m_clock.advanceSeconds(1);
            QTRY_COMPARE(clock.face().shownTime(), next);
            QTRY_VERIFY(counter->paints > paints);
            const QImage stepped = shown(clock);

            DesktopClock fresh(m_clock, settings);
            PaintCounter* freshCounter = new PaintCounter(fresh.face());
            fresh.showAtStoredPosition();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            QTRY_VERIFY(freshCounter->paints > 0);
            QCOMPARE(fresh.face().shownTime(), next);
            const QImage whole = shown(fresh);

            QVERIFY2(differingPixels(stepped, previous) > 0, qPrintable(next.toString()));
            QVERIFY2(differingPixels(stepped, whole) == 0, qPrintable(next.toString()));
            previous = stepped;
        }
    }

private:
    // What a whole paint of the face at `time` shows, painted here; kept, by the time shown.
    QImage paintedAt(const QDateTime& time)
    {
        const QTime second(time.time().hour(), time.time().minute(), time.time().second());
        if (const auto known = m_painted.constFind(second); known != m_painted.cend())
            return *known;
        ManualClock still(time);
        SettingsFile settings(m_dir.filePath(QStringLiteral("painted.ini")));
        settings.writeNumber(SettingKeys::kClockLeft, 400);
        settings.writeNumber(SettingKeys::kClockTop, 100);
        DesktopClock clock(still, settings);
        clock.showAtStoredPosition();
        return m_painted[second] = shownPart(clock.grab().toImage(), clock.face().pos());
    }

    static QDateTime wholeSecond(const QDateTime& time) { return time.addMSecs(-time.time().msec()); }

    // The second the clock's window shows, told without assuming when the server shows it: the
    // window is grabbed between two readings of the system clock and must show a whole paint of
    // a second from the one before the first reading to that of the second, told by one of the
    // time bases given. Invalid when it shows none.
    QDateTime shownSecond(DesktopClock& clock, const QList<TimeBase>& bases, QImage* image = nullptr)
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QImage onServer = shown(clock);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        if (image)
            *image = onServer;
        for (const TimeBase& base : bases) {
            const QDateTime first = wholeSecond(base.at(before)).addSecs(-1);
            for (QDateTime second = wholeSecond(base.at(after)); second >= first; second = second.addSecs(-1)) {
                if (differingPixels(onServer, paintedAt(second)) == 0)
                    return second;
            }
        }
        return {};
    }

    // Watches the clock's window until `enough` holds for the seconds it showed, in order; each
    // grab must show one (see shownSecond) or still what the one before showed. What it showed
    // else is told in `wrong`.
    QList<QDateTime> watchSeconds(DesktopClock& clock, const QList<TimeBase>& bases,
                                  const std::function<bool(const QList<QDateTime>&)>& enough, QString& wrong)
    {
        QList<QDateTime> seen;
        QImage last;
        // Its end is the caller's to judge from what was seen.
        (void)QTest::qWaitFor(
            [&] {
                QImage image;
                const QDateTime second = shownSecond(clock, bases, &image);
                if (!second.isValid() && (last.isNull() || differingPixels(image, last) != 0)) {
                    wrong = QStringLiteral("after %1 the window showed no second it may show")
                                .arg(seen.isEmpty() ? QStringLiteral("nothing") : seen.last().toString());
                    return true;
                }
                if (second.isValid() && (seen.isEmpty() || seen.last() != second)) {
                    seen << second;
                    last = image;
                }
                return enough(seen);
            },
            15000);
        return seen;
    }

    static bool needsX11()
    {
        return QGuiApplication::platformName() == QLatin1String("xcb");
    }

    static QString times(const QList<QDateTime>& seen)
    {
        QStringList texts;
        for (const QDateTime& second : seen)
            texts << second.toString(QStringLiteral("HH:mm:ss t"));
        return texts.join(u' ');
    }

private slots:
    // On an X server the face queues its seconds there: second by second, across the hour, the
    // window shows what a whole paint of that second shows, and the program paints nothing.
    void serverShowsEachSecond()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        ServerClock server(configPath(), QTime(9, 59, 57, 300));
        PaintCounter* counter = new PaintCounter(server.clock.face());
        QVERIFY(server.show());
        QTRY_VERIFY(counter->paints > 0);
        const int paints = counter->paints;

        QString wrong;
        const QList<QDateTime> seen = watchSeconds(
            server.clock, {server.time.base},
            [](const QList<QDateTime>& seen) { return seen.size() >= 5 && seen.last().time() >= QTime(10, 0, 1); },
            wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u' ' + times(seen)));
        QVERIFY2(seen.size() >= 5 && seen.last().time() >= QTime(10, 0, 1), qPrintable(times(seen)));
        QCOMPARE(counter->paints, paints);
        QVERIFY2(server.errors.errors.isEmpty(), qPrintable(server.errors.errors.join(u'\n')));
    }

    // A window uncovered is painted from the program's own copy of it: that copy must show the
    // second of now, not the one painted when the clock was shown.
    void uncoveredClockShowsTheSecondOfNow()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        ServerClock server(configPath(), QTime(8, 20, 10, 300));
        QVERIFY(server.show());
        ExposeCounter* exposures = new ExposeCounter(*server.clock.windowHandle());
        // Past the seconds whose hand the next frame would clear anyway.
        QTRY_VERIFY_WITH_TIMEOUT(server.time.now().time() >= QTime(8, 20, 14), 6000);

        // As a server without backing store tells a window uncovered.
        const int before = exposures->exposures;
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_clear_area(connection, 1, xcb_window_t(server.clock.winId()), 0, 0, 0, 0);
        xcb_flush(connection);
        QTRY_VERIFY(exposures->exposures > before);
        const QDateTime second = shownSecond(server.clock, {server.time.base});
        QVERIFY2(second.isValid(), "the window shows a second gone by");
        QVERIFY2(server.errors.errors.isEmpty(), qPrintable(server.errors.errors.join(u'\n')));
    }

    // The wall clock set (or the machine woken) wakes the face: the frames queued by the old
    // time are dropped, and the new time shows from the next second.
    void wallClockSetShowsTheNewTime()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        ServerClock server(configPath(), QTime(7, 5, 20, 300));
        QVERIFY(server.show());
        const TimeBase was = server.time.base;
        QString wrong;
        watchSeconds(server.clock, {was}, [](const QList<QDateTime>& seen) { return !seen.isEmpty(); }, wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        server.time.base.offsetMs += (2 * 3600 + 17 * 60 + 29) * 1000;
        auto* alarm = server.clock.face().findChild<WallClockAlarm*>(QStringLiteral("clockPlanAlarm"));
        QVERIFY(alarm && alarm->isActive());
        emit alarm->timeout(); // as the kernel tells it
        const QList<QDateTime> seen = watchSeconds(
            server.clock, {server.time.base, was},
            [](const QList<QDateTime>& seen) {
                return seen.size() >= 2 && seen.last().time().hour() == 9 && seen[seen.size() - 2].time().hour() == 9;
            },
            wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u' ' + times(seen)));
        QVERIFY2(seen.size() >= 2 && seen.last().time().hour() == 9, qPrintable(times(seen)));
        // Once shown, the new time stays.
        const qsizetype first = std::find_if(seen.begin(), seen.end(), [](const QDateTime& s) { return s.time().hour() == 9; }) - seen.begin();
        for (qsizetype i = first; i < seen.size(); ++i)
            QVERIFY2(seen[i].time().hour() == 9, qPrintable(times(seen)));
        server.clock.hide();
        QVERIFY(!server.clock.face().isTicking());
        QVERIFY2(server.errors.errors.isEmpty(), qPrintable(server.errors.errors.join(u'\n')));
    }

    // The watch sees an error on either connection: on the program's own (a request refused),
    // and on the frames' (the window gone from under the frames waiting to paint it).
    void errorWatchSeesErrors_data()
    {
        QTest::addColumn<bool>("framesConnection");
        QTest::newRow("program's connection") << false;
        QTest::newRow("frames' connection") << true;
    }

    void errorWatchSeesErrors()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        QFETCH(bool, framesConnection);
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        if (!framesConnection) {
            XcbErrorWatch watch;
            xcb_free_gc(connection, xcb_generate_id(connection)); // no such graphics context
            xcb_flush(connection);
            QTRY_VERIFY(!watch.errors.isEmpty());
            QVERIFY2(watch.errors.first().contains(QLatin1String("program's connection")), qPrintable(watch.errors.first()));
            return;
        }
        auto server = std::make_unique<ServerClock>(configPath(), QTime(11, 30, 10, 300));
        QVERIFY(server->show());
        xcb_destroy_window(connection, xcb_window_t(server->clock.winId()));
        xcb_flush(connection);
        QTRY_VERIFY_WITH_TIMEOUT(server->errors.errors.join(u'\n').contains(QLatin1String("frames' connection")), 5000);
        server.reset();
        // What the window's end brings the program's connection is through once an error asked
        // for after it has come.
        XcbErrorWatch drain;
        xcb_free_gc(connection, xcb_generate_id(connection));
        xcb_flush(connection);
        QTRY_VERIFY(drain.errors.join(u'\n').contains(QStringLiteral("of request %1.").arg(XCB_FREE_GC)));
    }

    // The frames' connection lost (the server closed it) stops no clock: the frames are queued
    // anew on a new connection; where the server takes none, or that one is lost as well before
    // the next minute's plan, the widget paints the seconds.
    void lostFrameConnectionStopsNoClock_data()
    {
        QTest::addColumn<bool>("serverTakesAnother");
        QTest::addColumn<int>("losses");
        QTest::addColumn<bool>("leftToServer");
        QTest::newRow("opened again") << true << 1 << true;
        QTest::newRow("server takes no other") << false << 1 << false;
        QTest::newRow("lost again at once") << true << 2 << false;
    }

    void lostFrameConnectionStopsNoClock()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        QFETCH(bool, serverTakesAnother);
        QFETCH(int, losses);
        QFETCH(bool, leftToServer);
        ServerClock server(configPath(), QTime(14, 45, 20, 300));
        QVERIFY(server.show());
        QString wrong;
        watchSeconds(server.clock, {server.time.base}, [](const QList<QDateTime>& seen) { return !seen.isEmpty(); },
                     wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        const QByteArray display = qgetenv("DISPLAY");
        if (!serverTakesAnother)
            qunsetenv("DISPLAY"); // no new connection can be made
        const auto restoreDisplay = qScopeGuard([&] { qputenv("DISPLAY", display); });
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        for (int loss = 0; loss < losses; ++loss) {
            // The one lost before is gone at once; the next one, opened again, is waited for.
            QTRY_VERIFY(!otherClientsOfThisProcess(connection).isEmpty());
            for (uint32_t client : otherClientsOfThisProcess(connection))
                std::free(xcb_request_check(connection, xcb_kill_client_checked(connection, client)));
        }
        const QDateTime lost = wholeSecond(server.time.now());

        const QList<QDateTime> seen = watchSeconds(
            server.clock, {server.time.base},
            [&](const QList<QDateTime>& seen) { return !seen.isEmpty() && seen.last() >= lost.addSecs(3); }, wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u' ' + times(seen)));
        QVERIFY2(!seen.isEmpty() && seen.last() >= lost.addSecs(3),
                 qPrintable(QStringLiteral("lost at %1, then %2").arg(lost.toString(), times(seen))));
        QCOMPARE(server.clock.face().isLeftToServer(), leftToServer);
        QVERIFY2(server.errors.errors.isEmpty(), qPrintable(server.errors.errors.join(u'\n')));
    }

    // The system's zone changed (the agent watches /etc/localtime): the new time of day shows
    // from the next minute at the latest, though the frames of that minute were queued already.
    void newZoneShowsByTheNextMinute()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        SettingsFile(configPath()).writeNumber(SettingKeys::kClockLeft, 100);
        SettingsFile(configPath()).writeNumber(SettingKeys::kClockTop, 100);
        OffsetClock time;
        time.startAt(QTime(9, 15, 55, 300));
        XcbErrorWatch errors;
        AgentWindow window(m_dir.path(), time);
        QVERIFY(window.start(m_actions));
        QVERIFY(window.desktopClock());
        QVERIFY(QTest::qWaitForWindowExposed(window.desktopClock()));
        QVERIFY(window.desktopClock()->face().isLeftToServer());
        WatchedFile* zoneFile = nullptr;
        for (WatchedFile* file : window.findChildren<WatchedFile*>()) {
            if (file->path() == QLatin1String("/etc/localtime"))
                zoneFile = file;
        }
        QVERIFY(zoneFile);

        // Past the plan of the next minute, at its 58th second.
        const TimeBase was = time.base;
        QString wrong;
        watchSeconds(*window.desktopClock(), {was},
                     [](const QList<QDateTime>& seen) { return !seen.isEmpty() && seen.last().time() >= QTime(9, 15, 58); },
                     wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QTRY_VERIFY(time.now().time() >= QTime(9, 15, 58, 100));
        time.base.utcOffset += 45 * 60;
        emit zoneFile->changed();
        const QDateTime nextMinute = QDateTime(QDate::currentDate(), QTime(9, 16), Qt::OffsetFromUTC, was.utcOffset);
        const QList<QDateTime> seen = watchSeconds(
            *window.desktopClock(), {time.base, was},
            [&](const QList<QDateTime>& seen) { return !seen.isEmpty() && seen.last() >= nextMinute.addSecs(1); },
            wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u' ' + times(seen)));
        QVERIFY(!seen.isEmpty() && seen.last() >= nextMinute.addSecs(1));
        for (const QDateTime& second : seen) {
            if (second >= nextMinute)
                QVERIFY2(second.offsetFromUtc() == time.base.utcOffset, qPrintable(times(seen)));
        }
        QVERIFY2(errors.errors.isEmpty(), qPrintable(errors.errors.join(u'\n')));
    }

    // A zone set forward by an odd number of minutes, seen only by the next minute's plan: the
    // minute shown still ends on its own face, and the next one shows the new time of day.
    void oddZoneChangeKeepsTheMinuteShown()
    {
        if (!needsX11())
            QSKIP("needs an X server: the test command runs it once more under one");
        // The whole paints of the seconds to come, in both zones, made beforehand: the window is
        // then watched closely enough to see each second.
        for (int second = 50; second < 62; ++second) {
            paintedAt(QDateTime(QDate::currentDate(), QTime(9, 15).addSecs(second)));
            paintedAt(QDateTime(QDate::currentDate(), QTime(9, 30).addSecs(second)));
        }
        // Shown well before the plan of the next minute, at its 58th second; the zone changes
        // between the two.
        ServerClock server(configPath(), QTime(9, 15, 50, 300));
        QVERIFY(server.show());
        const TimeBase was = server.time.base;
        server.time.base.utcOffset += 15 * 60;
        QString wrong;
        const QDateTime nextMinute = QDateTime(QDate::currentDate(), QTime(9, 16), Qt::OffsetFromUTC, was.utcOffset);
        // The old time of day first: a wrong face matches the new zone's second.
        const QList<QDateTime> seen = watchSeconds(
            server.clock, {was, server.time.base},
            [&](const QList<QDateTime>& seen) { return !seen.isEmpty() && seen.last() >= nextMinute.addSecs(1); },
            wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u' ' + times(seen)));
        QVERIFY(!seen.isEmpty() && seen.last() >= nextMinute.addSecs(1));
        bool lastOfMinute = false;
        for (const QDateTime& second : seen) {
            QVERIFY2(second.offsetFromUtc() == (second < nextMinute ? was.utcOffset : server.time.base.utcOffset),
                     qPrintable(times(seen)));
            lastOfMinute = lastOfMinute || second == nextMinute.addSecs(-1);
        }
        QVERIFY2(lastOfMinute, qPrintable(times(seen)));
        QVERIFY2(server.errors.errors.isEmpty(), qPrintable(server.errors.errors.join(u'\n')));
    }

    void failedWriteWhileDraggingIsReported()
    {
        // A folder in the file's place: the write is refused.
        QDir(m_dir.path()).mkdir(QStringLiteral("blocked"));
        SettingsFile settings(m_dir.filePath(QStringLiteral("blocked")));
        DesktopClock clock(m_clock, settings);
        clock.move(10, 10);
        clock.show();
        send(clock, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
        send(clock, QEvent::MouseMove, {60, 50}, Qt::NoButton, Qt::LeftButton);
        QVERIFY_THROWS_EXCEPTION(SettingsError,
                                 send(clock, QEvent::MouseButtonRelease, {60, 50}, Qt::LeftButton, Qt::NoButton));
    }
};

QTEST_MAIN(TestDesktopClock)
#include "tst_desktop_clock.moc"
