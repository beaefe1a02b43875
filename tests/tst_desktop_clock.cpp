#include "agent_window.h"
#include "clock_dial.h"
#include "desktop_clock.h"
#include "settings_keys.h"
#include "test_support.h"
#include "wall_clock_alarm.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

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

// The system clock moved by a set amount: the X server times the frames by its own clock, so the
// face must be shown real seconds, yet at a time of day a test chooses.
class OffsetClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(offsetMs); }
    void startAt(QTime local)
    {
        offsetMs = QDateTime(QDate::currentDate(), local).toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    }

    qint64 offsetMs = 0;
};

// Fails the test on any error the X server sends the program's own connection.
class XcbErrorWatch
{
public:
    XcbErrorWatch()
    {
        errors.clear();
        s_previous = qInstallMessageHandler(&XcbErrorWatch::handle);
    }
    ~XcbErrorWatch() { qInstallMessageHandler(s_previous); }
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

// One second of a ServerClock as the test saw it; differing is -1 when the moment never came.
struct Step
{
    QDateTime second;
    QImage onServer;
    int differing = -1;
};

class TestDesktopClock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(7, 0))};
    RecordingActions m_actions;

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

    // What a whole paint of the face at `time` shows, painted here.
    QImage paintedAt(const QDateTime& time, QPoint at)
    {
        ManualClock still(time);
        SettingsFile settings(m_dir.filePath(QStringLiteral("painted.ini")));
        settings.writeNumber(SettingKeys::kClockLeft, at.x());
        settings.writeNumber(SettingKeys::kClockTop, at.y());
        DesktopClock clock(still, settings);
        clock.showAtStoredPosition();
        return shownPart(clock.grab().toImage(), clock.face().pos());
    }

    // Half a second into a second: well after the server showed it, well before the next.
    static bool waitForMidSecond(const Clock& time)
    {
        const int second = time.now().time().second();
        return QTest::qWaitFor(
            [&] {
                const QTime now = time.now().time();
                return now.second() != second && now.msec() >= 450 && now.msec() < 650;
            },
            2000);
    }

    // Half a second into the next second: what the X server shows of the clock, and how many of
    // its pixels differ from a whole paint of that second here.
    Step nextStep(ServerClock& server)
    {
        Step step;
        if (!waitForMidSecond(server.time))
            return step;
        step.onServer = shown(server.clock);
        step.second = server.time.now().addMSecs(-server.time.now().time().msec());
        step.differing = differingPixels(step.onServer, paintedAt(step.second, {400, 100}));
        return step;
    }

    static bool needsX11()
    {
        return QGuiApplication::platformName() == QLatin1String("xcb");
    }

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

        QImage previous;
        for (int i = 0; i < 4; ++i) {
            const Step step = nextStep(server);
            QVERIFY2(step.differing == 0, qPrintable(step.second.toString()));
            if (!previous.isNull())
                QVERIFY2(differingPixels(step.onServer, previous) > 0, qPrintable(step.second.toString()));
            previous = step.onServer;
        }
        QCOMPARE(server.time.now().time().hour(), 10); // the hour, and its new face, were passed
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
        QVERIFY(waitForMidSecond(server.time));
        const QDateTime now = server.time.now();
        const int before = exposures->exposures;
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_clear_area(connection, 1, xcb_window_t(server.clock.winId()), 0, 0, 0, 0);
        xcb_flush(connection);
        QTRY_VERIFY(exposures->exposures > before);
        const QImage uncovered = shown(server.clock);
        QCOMPARE(server.time.now().time().second(), now.time().second());
        QVERIFY(differingPixels(uncovered, paintedAt(now, {400, 100})) == 0);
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
        QVERIFY(waitForMidSecond(server.time));

        server.time.offsetMs += (2 * 3600 + 17 * 60 + 29) * 1000;
        auto* alarm = server.clock.face().findChild<WallClockAlarm*>(QStringLiteral("clockPlanAlarm"));
        QVERIFY(alarm && alarm->isActive());
        emit alarm->timeout(); // as the kernel tells it
        for (int i = 0; i < 2; ++i) {
            const Step step = nextStep(server);
            QCOMPARE(step.second.time().hour(), 9);
            QVERIFY2(step.differing == 0, qPrintable(step.second.toString()));
        }
        server.clock.hide();
        QVERIFY(!server.clock.face().isTicking());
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
