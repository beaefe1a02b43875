#include "agent_core.h"
#include "awake_while_ringing.h"
#include "data_location.h"
#include "holiday_calendar.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "plan_wake.h"
#include "private_system_bus.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "sleep_waker.h"
#include "test_support.h"
#include "wake_alarm_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWidget>

#include <ctime>

using namespace PlanTexts;

namespace {

// The CLOCK_REALTIME_ALARM timers this process holds, as the kernel shows them: the seconds
// until each fires (0 for one disarmed).
QList<qint64> wakeTimersSecondsLeft()
{
    QList<qint64> left;
    const QDir fdinfo(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fdinfo.entryList(QDir::Files)) {
        QFile file(fdinfo.filePath(fd));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(file.readAll());
        if (!text.contains(QRegularExpression(QStringLiteral("^clockid:\\s*8$"), QRegularExpression::MultilineOption)))
            continue;
        const QRegularExpressionMatch value =
            QRegularExpression(QStringLiteral("^it_value:\\s*\\((\\d+),\\s*(\\d+)\\)"), QRegularExpression::MultilineOption)
                .match(text);
        if (value.hasMatch())
            left << value.captured(1).toLongLong();
    }
    return left;
}

const QDate kNationalDayEve(2026, 9, 30); // a Wednesday; 10-01 … 10-07 off, 10-10 a make-up Saturday

} // namespace

// Waking a suspended computer for a plan: which moment the agent sets, when it sets it again,
// what the system is asked, and the desktop kept awake while the reminder rings.
class TestWakeFromSleep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    QTemporaryDir m_data;
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    RecordingActions m_actions;
    RecordingWaker* m_waker = nullptr;
    std::unique_ptr<AgentCore> m_core;
    PrivateSystemBus m_bus;

    QString tablePath() const { return QDir(m_data.path()).filePath(DataLocation::kTableFileName); }

    void startCore(const QDateTime& now, const QList<PlanRecord>& rows, bool wake = true,
                   std::optional<qint64> reach = std::nullopt)
    {
        {
            PlanTable table(tablePath());
            for (const PlanRecord& row : rows)
                table.append(row);
        }
        m_settings->writeText(SettingKeys::kWakeFromSleep, wake ? QStringLiteral("1") : QStringLiteral("0"));
        m_clock->set(now);
        m_core = std::make_unique<AgentCore>(m_program.path(), m_data.path(), *m_settings, *m_clock);
        auto waker = std::make_unique<RecordingWaker>(reach);
        m_waker = waker.get();
        m_core->setSleepWaker(std::move(waker));
        m_core->start(m_actions);
    }

    std::optional<QDateTime> wakesAt() const
    {
        if (!m_waker->moment)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(*m_waker->moment);
    }

    // The clock moves on as it does while the computer is awake: the scheduler wakes up.
    void moveClockTo(const QDateTime& moment)
    {
        m_clock->set(moment);
        m_core->scheduler()->tick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_SHIPPED_CALENDAR),
                            QDir(m_program.path()).filePath(HolidayCalendar::kShippedFileName)));
        // A run under setpriv, without the right to arm a wake timer, must really lack it.
        if (qEnvironmentVariableIsSet("YUESHI_EXPECT_NO_WAKE_RIGHT"))
            QVERIFY(!SleepWaking::mayArmWakeTimer());
        QVERIFY(m_bus.start());
    }
    void init()
    {
        createPlanTableFile(tablePath());
        m_settings = std::make_unique<SettingsFile>(QDir(m_data.path()).filePath(DataLocation::kSettingsFileName));
        m_clock = std::make_unique<ManualClock>(QDateTime(kNationalDayEve, QTime(21, 30)));
        m_actions.calls.clear();
    }
    void cleanup()
    {
        m_core.reset();
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        for (const QString& name : QDir(m_data.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_data.path()).filePath(name));
    }

    // The moment set, by the rule the plans fire by, with the shipped 2026 holidays.
    void wakesForTheNextPlan_data()
    {
        QTest::addColumn<QList<PlanRecord>>("rows");
        QTest::addColumn<bool>("wake");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected"); // invalid: none

        const QDateTime eve(kNationalDayEve, QTime(21, 30));
        const PlanRecord workday = makeRecord(kReminder, kWorkday, "8:30:00");
        QTest::newRow("工作日 on the eve of 国庆") << QList{workday} << true << eve << QDateTime(QDate(2026, 10, 8), QTime(8, 30));
        QTest::newRow("the make-up Saturday") << QList{workday} << true << QDateTime(QDate(2026, 10, 9), QTime(21, 30))
                                             << QDateTime(QDate(2026, 10, 10), QTime(8, 30));
        QTest::newRow("setting off") << QList{workday} << false << eve << QDateTime();
        QTest::newRow("shutdown rows only")
            << QList{makeRecord(kShutdown, kDaily, "22:00:00", kNone, kNone, kNone, "30"),
                     makeRecord(kShutdown, kOnce, "23:00:00", "2026-9-30", kNone, kNone, "30")}
            << true << eve << QDateTime();
        // No 31st in November; December's lies beyond the days looked ahead.
        const PlanRecord day31 = makeRecord(kReminder, kMonthly, "8:30:00", "31号");
        QTest::newRow("31号 in a 30-day month") << QList{day31} << true << QDateTime(QDate(2026, 11, 20), QTime(21, 30))
                                               << QDateTime();
        QTest::newRow("31号 within reach") << QList{day31} << true << QDateTime(QDate(2026, 12, 20), QTime(21, 30))
                                          << QDateTime(QDate(2026, 12, 31), QTime(8, 30));
        QTest::newRow("the earliest of every kind but shutdown")
            << QList{makeRecord(kShutdown, kDaily, "6:00:00", kNone, kNone, kNone, "30"),
                     makeRecord(kReminder, kDaily, "7:30:00"),
                     makeRecord(kLaunch, kDaily, "7:15:00", kNone, kNone, "/bin/true", ""),
                     makeRecord(kCountdown, kNone, "7:05:00", "2026-10-01", kNone, kNone, "收菜")}
            << true << eve << QDateTime(QDate(2026, 10, 1), QTime(7, 5));
        QTest::newRow("a one-off gone by") << QList{makeRecord(kReminder, kOnce, "8:30:00", "2026-9-30")} << true << eve
                                          << QDateTime();
        QTest::newRow("later today") << QList{makeRecord(kReminder, kOnce, "21:30:05", "2026-9-30")} << true << eve
                                    << QDateTime(kNationalDayEve, QTime(21, 30, 5));
    }
    void wakesForTheNextPlan()
    {
        QFETCH(QList<PlanRecord>, rows);
        QFETCH(bool, wake);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        startCore(now, rows, wake);
        QCOMPARE(wakesAt(), expected.isValid() ? std::optional(expected) : std::nullopt);
        QCOMPARE(m_core->planWake()->wakesAt(), m_waker->moment);
    }

    // Set again whenever what decides it changes; asked of the system only when it moved.
    void followsChanges()
    {
        startCore(QDateTime(kNationalDayEve, QTime(21, 30)), {makeRecord(kReminder, kWorkday, "8:30:00")});
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 10, 8), QTime(8, 30)));

        // A notice with a new, earlier row.
        PlanTable(tablePath()).append(makeRecord(kLaunch, kOnce, "9:00:00", "2026-10-3", kNone, "/bin/true", ""));
        m_core->handleNotice(Notice::NewLaunch);
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 10, 3), QTime(9, 0)));

        // Work days changed: Saturday counts, 国庆 does not.
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("法定节假日"), QStringLiteral("0"));
        m_core->settingsFileChanged();
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 10, 1), QTime(8, 30)));

        // The zone: the same local moment is another instant.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        m_clock->set(QDateTime(kNationalDayEve, QTime(22, 30)));
        m_core->timeZoneChanged();
        QCOMPARE(*m_waker->moment, QDateTime(QDate(2026, 10, 1), QTime(8, 30)).toSecsSinceEpoch());
        QCOMPARE(QDateTime::fromSecsSinceEpoch(*m_waker->moment, QTimeZone("Asia/Shanghai")).time(), QTime(7, 30));

        // Turned off.
        const int asked = m_waker->requests;
        m_settings->writeText(SettingKeys::kWakeFromSleep, QStringLiteral("0"));
        m_core->handleNotice(Notice::Settings);
        QCOMPARE(wakesAt(), std::nullopt);
        QCOMPARE(m_waker->requests, asked + 1);
        m_core->handleNotice(Notice::Settings);
        QCOMPARE(m_waker->requests, asked + 1);
    }

    // The days looked ahead move on at midnight; a clock set back finds the moment again.
    void followsTheDate()
    {
        // Fifteen days ahead: out of reach until the next day.
        startCore(QDateTime(QDate(2026, 12, 15), QTime(23, 0)), {makeRecord(kReminder, kMonthly, "8:30:00", "30号")});
        QCOMPARE(wakesAt(), std::nullopt);
        moveClockTo(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
        QCOMPARE(wakesAt(), std::nullopt);
        moveClockTo(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 1)));
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 12, 30), QTime(8, 30)));

        // Its moment comes and goes while awake: the next.
        PlanTable(tablePath()).append(makeRecord(kReminder, kDaily, "7:00:00"));
        m_core->tableFileChanged();
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 12, 16), QTime(7, 0)));
        moveClockTo(QDateTime(QDate(2026, 12, 16), QTime(7, 0, 0, 3)));
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 12, 17), QTime(7, 0)));

        // Set back a day, before the morning's plan.
        moveClockTo(QDateTime(QDate(2026, 12, 15), QTime(6, 0)));
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 12, 15), QTime(7, 0)));
    }

    // The helper holds a day at most: a moment further away is set once it comes within a day.
    void helperIsAskedWithinItsReach()
    {
        startCore(QDateTime(QDate(2026, 12, 14), QTime(21, 0)),
                  {makeRecord(kReminder, kOnce, "8:30:00", "2026-12-16")}, true, WakeAlarmBus::kMaxAheadSeconds);
        QCOMPARE(wakesAt(), std::nullopt);
        moveClockTo(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
        QCOMPARE(wakesAt(), std::nullopt);
        moveClockTo(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        QCOMPARE(wakesAt(), QDateTime(QDate(2026, 12, 16), QTime(8, 30)));
    }

    // Woken at the moment set: the plan rings as it would awake, nothing is listed missed, and
    // the window is told; a resume at another time is no wake for a plan.
    void resumeAtTheMomentSet_data()
    {
        QTest::addColumn<QTime>("resumedAt");
        QTest::addColumn<bool>("rowDeleted");
        QTest::addColumn<bool>("wokeForPlan");
        QTest::addColumn<bool>("rang");
        QTest::newRow("woken, back a few seconds late") << QTime(7, 0, 4) << false << true << true;
        QTest::newRow("row deleted while asleep") << QTime(7, 0, 4) << true << true << false;
        QTest::newRow("woken by someone before") << QTime(6, 30) << false << false << false;
        QTest::newRow("woken long after") << QTime(9, 0) << false << false << false;
    }
    void resumeAtTheMomentSet()
    {
        QFETCH(QTime, resumedAt);
        QFETCH(bool, rowDeleted);
        QFETCH(bool, wokeForPlan);
        QFETCH(bool, rang);
        const QDate day(2026, 12, 16);
        startCore(QDateTime(day, QTime(5, 0)), {makeRecord(kReminder, kOnce, "7:00:00", "2026-12-16")});
        QCOMPARE(wakesAt(), QDateTime(day, QTime(7, 0)));
        QSignalSpy woke(m_core.get(), &AgentCore::wokeForPlan);
        QSignalSpy missed(m_core.get(), &AgentCore::missed);
        m_core->aboutToSleep();
        if (rowDeleted) {
            PlanTable other(tablePath());
            other.removeKind(kReminder);
        }
        m_clock->set(QDateTime(day, resumedAt));
        m_core->resumed();
        QCOMPARE(woke.size(), wokeForPlan ? 1 : 0);
        QCOMPARE(m_actions.calls.size(), rang ? 1 : 0);
        if (rang || rowDeleted)
            QVERIFY(missed.isEmpty());
    }

    // The system's own waker: a CLOCK_REALTIME_ALARM timer where this process may arm one,
    // read back from the kernel; otherwise the helper on the (private) system bus is asked.
    void systemWaker()
    {
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_wake_helper.py"), QStringLiteral("accept")));
        const auto stop = qScopeGuard([this] { m_bus.stopService(); });
        SystemSleepWaker waker;
        QCOMPARE(waker.ownTimer(), SleepWaking::mayArmWakeTimer());
        const qint64 moment = QDateTime::currentSecsSinceEpoch() + 120;
        waker.wakeAt(moment);
        if (waker.ownTimer()) {
            QCOMPARE(waker.reachSeconds(), std::nullopt);
            const QList<qint64> left = wakeTimersSecondsLeft();
            QCOMPARE(left.size(), 1);
            QVERIFY2(left[0] >= 110 && left[0] <= 120, qPrintable(QString::number(left[0])));
            waker.clear();
            QVERIFY(wakeTimersSecondsLeft().isEmpty());
            QVERIFY(m_bus.calls().filter(QStringLiteral("Set")).isEmpty());
        } else {
            QCOMPARE(waker.reachSeconds(), WakeAlarmBus::kMaxAheadSeconds);
            QVERIFY(wakeTimersSecondsLeft().isEmpty());
            QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Set %1").arg(moment)));
            // Asked again only for a change.
            waker.wakeAt(moment);
            waker.clear();
            QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Clear")));
            QCOMPARE(m_bus.calls().filter(QStringLiteral("Set")).size(), 1);
            // The RTC's alarm goes with the agent, as the timer does.
            {
                SystemSleepWaker ending;
                ending.wakeAt(moment + 60);
                QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Set %1").arg(moment + 60)));
            }
            QCOMPARE(m_bus.calls().last(), QStringLiteral("Clear"));
        }
    }

    // Without the right, a helper that refuses is reported, once.
    void refusingHelperIsReported()
    {
        if (SleepWaking::mayArmWakeTimer())
            return; // the helper is never asked here; the run under setpriv covers it
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_wake_helper.py"), QStringLiteral("refuse")));
        const auto stop = qScopeGuard([this] { m_bus.stopService(); });
        SystemSleepWaker waker;
        QSignalSpy refused(&waker, &SleepWaker::refused);
        waker.wakeAt(QDateTime::currentSecsSinceEpoch() + 60);
        QVERIFY(refused.wait(5000));
        QCOMPARE(refused.first().first().toString(), QStringLiteral("未获授权"));
        waker.wakeAt(QDateTime::currentSecsSinceEpoch() + 90);
        QTRY_COMPARE(m_bus.calls().filter(QStringLiteral("Set")).size(), 2);
        // The stand-in answers in order: once a later call is answered, the second refusal has
        // come and been handled.
        const QDBusMessage later = QDBusMessage::createMethodCall(
            WakeAlarmBus::kService, WakeAlarmBus::kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
            QStringLiteral("Introspect"));
        QCOMPARE(QDBusConnection::systemBus().call(later).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        QCOMPARE(refused.size(), 1);
    }

    // The desktop's idle suspend held off while the reminder window rings after a wake.
    void awakeWhileTheReminderRings()
    {
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_logind.py"), QStringLiteral("accept")));
        const auto stop = qScopeGuard([this] { m_bus.stopService(); });
        QWidget window;
        AwakeWhileRinging awake(window, std::chrono::milliseconds(300));

        // A wake that opened no window (its row was gone) holds nothing.
        awake.woke();
        QVERIFY(!awake.holding());

        window.show();
        awake.woke();
        QVERIFY(awake.holding());
        QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Inhibit idle block")));
        window.hide();
        QVERIFY(!awake.holding());
        QTRY_VERIFY(m_bus.calls().contains(QStringLiteral("Released idle block")));

        // Nobody closes it: let go after the longest hold.
        window.show();
        awake.woke();
        QTRY_COMPARE(m_bus.calls().filter(QStringLiteral("Inhibit idle block")).size(), 2);
        QTRY_COMPARE(m_bus.calls().filter(QStringLiteral("Released idle block")).size(), 2);
        QVERIFY(!awake.holding());
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestWakeFromSleep)
#include "tst_wake_from_sleep.moc"
