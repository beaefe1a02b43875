/*
 * Tests PlanScheduler against a real PlanTable file, a SettingsFile, a ManualClock and a
 * RecordingActions recorder, all rebuilt before each test by init. Most tests add rows, arm the
 * scheduler, then move the manual clock and call tick by hand. They check which actions were
 * recorded, which rows are left in the table, which plan kinds stay armed and when the scheduler
 * next wants to wake. The daylight-saving cases switch the process time zone through
 * ScopedTimeZone. The dialog cases use SystemClock, real modal dialogs and QTRY waits, so they
 * depend on real timers and event loops. Teardown destroys the scheduler before the table it was
 * given.
 */
#include "holiday_calendar.h"
#include "live_holiday_calendar.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "test_support.h"
#include "time_texts.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <time.h>

using namespace PlanTexts;

namespace {
// A Monday; 2026-12-19 is a Saturday.
const QDate kMonday(2026, 12, 14);
const QDate kSaturday(2026, 12, 19);

// Every moment built here, including the expected nextWake values, carries the same 3 ms past the
// whole second unless ms is given. Ticks therefore land inside a second rather than on its edge,
// and compared times match to the millisecond.
QDateTime at(QDate day, int h, int m, int s, int ms = 3)
{
    return QDateTime(day, QTime(h, m, s, ms));
}

// Local time follows TZ for the lifetime of this object.
class ScopedTimeZone
{
public:
    // Saves the current TZ before overwriting it. tzset makes the C library reread TZ, so later
    // local-time conversions in the test use the new zone.
    explicit ScopedTimeZone(const QByteArray& zone) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts the saved TZ back and calls tzset again, so tests that run later see the zone that was
    // in force before.
    ~ScopedTimeZone()
    {
        qputenv("TZ", m_saved);
        tzset();
    }

private:
    QByteArray m_saved;
};
} // namespace

// Each test gets fresh objects from init. A test that builds its own scheduler, as the real-timer
// cases do, still uses the shared table, settings and action recorder.
class TestPlanScheduler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_scheduler is declared last, so default destruction would also tear it down before the
    // objects that init passes to it by reference.
    std::unique_ptr<PlanTable> m_table;
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<RecordingActions> m_actions;
    std::unique_ptr<PlanScheduler> m_scheduler;

    // Returns the id that append gives the row; tests keep it to find, update or remove that same
    // row later.
    qint64 add(const PlanRecord& row) { return m_table->append(row); }

    // Moves the clock to the moment and lets the scheduler tick there.
    void tickAt(const QDateTime& moment)
    {
        m_clock->set(moment);
        m_scheduler->tick();
    }

    // Builds one text per recorded call. A reminder call, which countdown rows also make,
    // contributes its second field, the reminder text. Any other call contributes its first field.
    // For example, {"reminder", "/a.mp3", "一次", …} gives "一次", and {"open", "/bin/true", ""} gives
    // "/bin/true".
    QStringList firedTexts() const
    {
        QStringList texts;
        for (const auto& call : m_actions->calls)
            texts << (call.action == QLatin1String("reminder") ? call.second : call.first);
        return texts;
    }

private slots:
    // m_dir lives for the whole test run, so the table file and config.ini left by the previous
    // test are removed first. The manual clock starts at kMonday 7:59:58.003, two seconds before
    // the 8:00 rows that many tests use.
    void init()
    {
        const QString tablePath = m_dir.filePath(QStringLiteral("data.tdb"));
        QFile::remove(tablePath);
        QFile::remove(m_dir.filePath(QStringLiteral("config.ini")));
        createPlanTableFile(tablePath);
        m_table = std::make_unique<PlanTable>(tablePath);
        m_settings = std::make_unique<SettingsFile>(m_dir.filePath(QStringLiteral("config.ini")));
        m_clock = std::make_unique<ManualClock>(at(kMonday, 7, 59, 58));
        m_actions = std::make_unique<RecordingActions>();
        m_scheduler = std::make_unique<PlanScheduler>(*m_table, *m_settings, *m_clock, *m_actions);
    }

    // The scheduler is reset before the table because it was built on that table. The settings,
    // clock and recorder are simply replaced by the next init.
    void cleanup()
    {
        m_scheduler.reset();
        m_table.reset();
    }

    // The one-off row must not fire at 7:59:59, must fire in its own second, and must then be
    // gone. The daily 9:00 row is there so that the Reminder kind still has a row afterwards.
    void oneOffFiresInItsSecondAndIsDeleted()
    {
        const qint64 once = add(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "一次"));
        add(makeRecord(kReminder, kDaily, "9:00:00"));
        m_scheduler->armPlanTimers();

        tickAt(at(kMonday, 7, 59, 59));
        QVERIFY(m_actions->calls.isEmpty());
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(m_actions->calls, (QList<RecordingActions::Call>{{"reminder", "/a.mp3", "一次", QStringLiteral("悦时电脑闹钟提醒：")}}));
        QVERIFY(!m_table->find(once));
        QVERIFY(m_scheduler->isArmed(PlanKind::Reminder)); // a reminder row remains
    }

    // Here the one-off is the only Launch row. Once it has fired and been deleted, the Launch scan
    // is expected to stop, while Reminder, which keeps its daily row, stays armed.
    void lastOneOffStopsItsScan()
    {
        add(makeRecord(kLaunch, kOnce, "8:00:00", "2026-12-14", kNone, "/bin/true"));
        add(makeRecord(kReminder, kDaily, "9:00:00"));
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), QStringList{"/bin/true"});
        QVERIFY(!m_scheduler->isArmed(PlanKind::Launch));
        QVERIFY(m_scheduler->isArmed(PlanKind::Reminder));
        // The single row left is the daily reminder.
        QCOMPARE(m_table->rowCount(), 1);
    }

    // Unlike a one-off that fires, a row the user deletes does not disarm its kind. armPlanTimers
    // is called again after the removal, and Shutdown is still expected to be armed, though a tick
    // at the row's old time finds nothing.
    void deletionByUserKeepsScanArmed()
    {
        const qint64 id = add(makeRecord(kShutdown, kDaily, "9:00:00"));
        m_scheduler->armPlanTimers();
        m_table->remove(id);
        m_scheduler->armPlanTimers();
        QVERIFY(m_scheduler->isArmed(PlanKind::Shutdown));
        tickAt(at(kMonday, 9, 0, 0));
        QVERIFY(m_actions->calls.isEmpty());
    }

    // Both rows fall due at 8:00:00, but only Reminder is armed, so the launch row must not fire.
    void onlyArmedKindsAreScanned()
    {
        add(makeRecord(kLaunch, kDaily, "8:00:00", kNone, kNone, "/bin/true"));
        add(makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "响"));
        m_scheduler->arm(PlanKind::Reminder);
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), QStringList{"响"});
    }

    // The launch row is also due at 8:00:00, but Launch is not armed when that second is scanned.
    // It fires only a day later, in its next 8:00:00.
    void kindArmedByAFiringWaitsForTheNextSecond()
    {
        add(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "一次"));
        add(makeRecord(kLaunch, kDaily, "8:00:00", kNone, kNone, "/bin/true"));
        m_scheduler->arm(PlanKind::Reminder);
        tickAt(at(kMonday, 8, 0, 0));
        // ArmPlanTimers after the one-off starts the launch scan, from the next second on.
        QCOMPARE(firedTexts(), QStringList{"一次"});
        QVERIFY(m_scheduler->isArmed(PlanKind::Launch));
        tickAt(at(kMonday.addDays(1), 8, 0, 0));
        QCOMPARE(firedTexts(), (QStringList{"一次", "/bin/true"}));
    }

    void kindsArmedAfterOneOffsGo_data()
    {
        // One-off rows due at 8:00:00 in the order they fire, rows that stay (daily at 9:00:00), whether
        // every kind with rows was armed first or only the kinds of the one-off rows, and the
        // kinds armed once they have fired.
        QTest::addColumn<QStringList>("oneOffs");
        QTest::addColumn<QStringList>("staying");
        QTest::addColumn<bool>("armAll");
        QTest::addColumn<QStringList>("armedAfter");
        // With armAll true, the one-off Launch row is the last of its kind and goes. Only
        // Reminder, which keeps its daily row, should remain armed.
        QTest::newRow("last of its kind goes, another kind stays")
            << QStringList{kLaunch} << QStringList{kReminder} << true << QStringList{kReminder};
        QTest::newRow("a row of the kind stays")
            << QStringList{kReminder} << QStringList{kReminder} << true << QStringList{kReminder};
        // Two reminder one-offs fire in the same second and then a launch one-off. Every one-off
        // goes, and only Launch, which has a daily row left, stays armed.
        QTest::newRow("two of a kind in one second, then another kind")
            << QStringList{kReminder, kReminder, kLaunch} << QStringList{kLaunch} << true
            << QStringList{kLaunch};
        QTest::newRow("every kind's last row")
            << QStringList{kReminder, kLaunch, kCountdown} << QStringList{} << true << QStringList{};
        // With armAll false only Reminder is armed at first. After its one-off fires, Launch,
        // whose row stays, is expected to be armed, while Reminder, now without rows, is not.
        QTest::newRow("a kind not armed with rows is armed, one without is not")
            << QStringList{kReminder} << QStringList{kLaunch} << false << QStringList{kLaunch};
        QTest::newRow("the only kind armed loses its last row")
            << QStringList{kCountdown} << QStringList{} << false << QStringList{};
    }

    // Each one-off row uses its path as both file and text, so firedTexts yields the path whatever
    // the row's kind. expectedFired therefore lists the paths in the order they were added.
    void kindsArmedAfterOneOffsGo()
    {
        QFETCH(QStringList, oneOffs);
        QFETCH(QStringList, staying);
        QFETCH(bool, armAll);
        QFETCH(QStringList, armedAfter);
        QStringList expectedFired;
        for (int i = 0; i < oneOffs.size(); ++i) {
            const QString& kind = oneOffs[i];
            const QString path = QStringLiteral("/once/%1").arg(i);
            // Countdown rows are given no period, only a date; the other kinds are one-offs on
            // kMonday.
            add(makeRecord(kind, kind == kCountdown ? kNone : kOnce, "8:00:00", "2026-12-14",
                           kNone, path, path));
            expectedFired << path;
        }
        for (const QString& kind : staying)
            add(makeRecord(kind, kDaily, "9:00:00", kNone, kNone, "/daily", "/daily"));
        // armAll arms every kind with rows. Otherwise each one-off's kind is armed on its own,
        // once per one-off row, so a repeated kind is armed twice.
        if (armAll) {
            m_scheduler->armPlanTimers();
        } else {
            for (const QString& kind : oneOffs)
                m_scheduler->arm(*planKindFromText(kind));
        }

        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), expectedFired);
        QCOMPARE(m_table->rowCount(), staying.size());
        // Checks every kind, not only the ones named in the row, so a kind armed by mistake also
        // fails the test.
        for (PlanKind kind : kAllPlanKinds)
            QCOMPARE(m_scheduler->isArmed(kind), armedAfter.contains(planKindText(kind)));
    }

    // Rows 一, 二 and 三 share 8:00:00 and 四 is due a second later. The expected order follows the
    // order in which the rows were appended.
    void rowsDueInOneSecondFireInTableOrder()
    {
        add(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/1.mp3", "一"));
        add(makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/2.mp3", "二"));
        add(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/3.mp3", "三"));
        add(makeRecord(kReminder, kDaily, "8:00:01", kNone, kNone, "/4.mp3", "四"));
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        // Both one-off rows fire: deleting the first does not cut the scan short.
        QCOMPARE(firedTexts(), (QStringList{"一", "二", "三"}));
        // The two daily rows remain; both one-offs were deleted after firing.
        QCOMPARE(m_table->rowCount(), 2);
    }

    // A countdown row is dated, here the day after kMonday. It fires through the reminder action
    // with its own caption, different from a one-off reminder's, and is then deleted like a
    // one-off.
    void countdownSetsCaptionAndIsDeleted()
    {
        add(makeRecord(kCountdown, kNone, "8:00:00", "2026-12-15", kNone, "/c.wma", "收菜"));
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        QVERIFY(m_actions->calls.isEmpty()); // due tomorrow
        tickAt(at(kMonday.addDays(1), 8, 0, 0));
        QCOMPARE(m_actions->calls,
                 (QList<RecordingActions::Call>{{"reminder", "/c.wma", "收菜", QStringLiteral("悦时电脑闹钟倒计时提醒：")}}));
        QCOMPARE(m_table->rowCount(), 0);
        // That was the only countdown row, so its kind is no longer armed.
        QVERIFY(!m_scheduler->isArmed(PlanKind::Countdown));
    }

    // For shutdown the recorded call carries the row's content "45" as first and the row's period
    // as second. For launch it carries the path and an empty second. For reminder it carries the
    // path and the text.
    void oneOffDeletionOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rowPresentDuringAction");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // A shutdown row is gone before the user is asked; the others after their action.
        QTest::newRow("shutdown") << kShutdown << false << "shutdown" << "45" << kOnce;
        QTest::newRow("launch") << kLaunch << true << "open" << "/bin/true" << "";
        QTest::newRow("reminder") << kReminder << true << "reminder" << "/bin/true" << "45";
    }

    // The during hook runs while the action is being carried out. It records whether the row was
    // still in the table at that moment.
    void oneOffDeletionOrder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rowPresentDuringAction);
        const qint64 id = add(makeRecord(kind, kOnce, "8:00:00", "2026-12-14", kNone, "/bin/true", "45"));
        // present stays empty if no action ever runs, so the comparison with a real bool then
        // fails rather than passing by default.
        std::optional<bool> present;
        m_actions->during = [&](const RecordingActions::Call&) { present = m_table->find(id).has_value(); };
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(present, std::optional<bool>(rowPresentDuringAction));
        QCOMPARE(m_actions->calls.size(), 1);
        QFETCH(QString, action);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto& call = m_actions->calls.first();
        QCOMPARE(call.action, action);
        QCOMPARE(call.first, first);
        QCOMPARE(call.second, second);
    }

    // Nothing runs between two seconds that hold a row.
    void sleepsUntilTheNextSecondWithARow()
    {
        add(makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "八点"));
        add(makeRecord(kLaunch, kOnce, "9:30:00", "2026-12-14"));
        m_scheduler->armPlanTimers();
        // The daily 8:00 reminder is the earliest second with a row, so the first wake is exactly
        // then, not one second after the 7:59:58 start.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 8, 0, 0));
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), QStringList{"八点"});
        // At most an hour's sleep: the wake-up is planned afresh at least that often.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 0, 0));
        tickAt(at(kMonday, 9, 0, 0));
        // After the 9:00 hourly wake, the next second with a row is the launch one-off at 9:30.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 30, 0));

        // A plan announced while asleep wakes the scheduler earlier.
        add(makeRecord(kLaunch, kDaily, "9:10:00"));
        m_scheduler->arm(PlanKind::Launch);
        // Arming Launch again after the new 9:10 row is added replans at once, bringing the wake
        // forward from 9:30.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 10, 0));

        // After the last plan of the day, midnight: the new date has rows of its own.
        tickAt(at(kMonday, 9, 30, 0));
        // From 23:59:30 the hourly cap would give 0:59:30. The expected wake is midnight, which
        // comes first.
        tickAt(at(kMonday, 23, 59, 30));
        QCOMPARE(m_scheduler->nextWake(), at(kMonday.addDays(1), 0, 0, 0));
    }

    // Only the rows that can fall due today wake the scheduler: with none, it sleeps its hour.
    void rowsThatCannotFallDueTodayWakeNobody_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<bool>("mondayWorks");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("one-off long past") << kReminder << kOnce << "2000-1-1" << kNone << true << false;
        // Dates are written both with '-' and with '/' separators in these rows, and the
        // expectations require both forms to be read.
        QTest::newRow("one-off yesterday") << kLaunch << kOnce << "2026/12/13" << kNone << true << false;
        // An empty date never wakes the scheduler, so a one-off without a date gets no wake of its
        // own.
        QTest::newRow("one-off with no date") << kShutdown << kOnce << "" << kNone << true << false;
        QTest::newRow("one-off today") << kReminder << kOnce << "2026-12-14" << kNone << true << true;
        QTest::newRow("one-off today, leading zeros") << kReminder << kOnce << "2026/12/14" << kNone << true << true;
        QTest::newRow("one-off tomorrow") << kLaunch << kOnce << "2026-12-15" << kNone << true << false;
        QTest::newRow("countdown next year") << kCountdown << kNone << "2027-12-14" << kNone << true << false;
        QTest::newRow("countdown today") << kCountdown << kNone << "2026-12-14" << kNone << true << true;
        QTest::newRow("daily") << kReminder << kDaily << kNone << kNone << true << true;
        QTest::newRow("weekly on Monday") << kReminder << kWeekly << kNone << "一" << true << true;
        QTest::newRow("weekly on Wednesday") << kReminder << kWeekly << kNone << "三" << true << false;
        // A monthly row holds its day of the month in the date column, with the 号 suffix.
        QTest::newRow("monthly on the 14th") << kLaunch << kMonthly << "14号" << kNone << true << true;
        QTest::newRow("monthly on the 3rd") << kLaunch << kMonthly << "3号" << kNone << true << false;
        QTest::newRow("work day on a work day") << kShutdown << kWorkday << kNone << kNone << true << true;
        // Same row as the one before, but the Monday work-day box is written as "0", so kMonday is
        // not a work day.
        QTest::newRow("work day, Monday unticked") << kShutdown << kWorkday << kNone << kNone << false << false;
    }

    // The Monday work-day box is written before each row is added, so every data row starts from a
    // known setting.
    void rowsThatCannotFallDueTodayWakeNobody()
    {
        QFETCH(QString, kind);
        QFETCH(QString, period);
        QFETCH(QString, date);
        QFETCH(QString, weekday);
        QFETCH(bool, mondayWorks);
        QFETCH(bool, wakes);
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), mondayWorks ? "1" : "0");
        add(makeRecord(kind, period, "8:00:00", date, weekday, "/bin/true", "30"));
        m_scheduler->armPlanTimers();
        // Two seconds before the row: its sound is got ready at once.
        QCOMPARE(m_scheduler->nextWake(), wakes ? at(kMonday, 8, 0, 0) : at(kMonday, 8, 59, 58));
    }

    // The work days decide which 工作日 rows wake the scheduler: a change of the settings or of
    // the holidays is planned anew, and a weekly row of tomorrow fires after a run through
    // midnight.
    void replansForWorkdaysAndTheDate()
    {
        // The work-day row is due at 9:00 today. The weekly Tuesday row at 0:00:30 belongs to the
        // next date and is only reached by running past midnight.
        add(makeRecord(kLaunch, kWorkday, "9:00:00", kNone, kNone, "/work"));
        add(makeRecord(kLaunch, kWeekly, "0:00:30", kNone, "二", "/tuesday"));
        m_clock->set(at(kMonday, 8, 30, 0));
        m_scheduler->armPlanTimers();
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 0, 0));
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("0"));
        m_scheduler->replan();
        // With Monday unticked the work-day row cannot fall due today. The wake falls back to the
        // hour cap: 8:30 plus one hour is 9:30.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 30, 0));
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("1"));
        m_scheduler->replan();
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 0, 0));
        // Monday is ticked again, so the work-day row fires here, giving "/work".
        tickAt(at(kMonday, 9, 0, 0));

        tickAt(at(kMonday, 23, 59, 59));
        QCOMPARE(m_scheduler->nextWake(), at(kMonday.addDays(1), 0, 0, 0));
        tickAt(at(kMonday.addDays(1), 0, 0, 0));
        // Once the date has changed to Tuesday, the weekly row's 0:00:30 becomes the next wake.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday.addDays(1), 0, 0, 30));
        tickAt(at(kMonday.addDays(1), 0, 0, 30));
        QCOMPARE(firedTexts(), (QStringList{"/work", "/tuesday"}));
    }

    // Which rows can still fall due depends on the date, so their seconds are found again when
    // it changes: over midnight, and when the clock is set back to the day of a row long past.
    void secondsInUseFollowTheDate()
    {
        // The Monday-night one-off is due just before midnight. The second one-off is dated two
        // days before kMonday, the Saturday the clock is later set back to.
        add(makeRecord(kLaunch, kOnce, "23:59:59", "2026-12-14", kNone, "/monday night"));
        add(makeRecord(kLaunch, kOnce, "8:00:00", "2026-12-12", kNone, "/saturday"));
        m_clock->set(at(kMonday, 23, 59, 50));
        m_scheduler->armPlanTimers();
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 23, 59, 59));
        tickAt(at(kMonday.addDays(1), 0, 0, 30)); // stalled past midnight: caught up
        QCOMPARE(firedTexts(), QStringList{"/monday night"});

        tickAt(at(kMonday.addDays(-2), 7, 59, 59)); // set back two days
        // Back on that Saturday, the one-off that was long past on Monday can fall due again. It
        // becomes the next wake at 8:00.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday.addDays(-2), 8, 0, 0));
        tickAt(at(kMonday.addDays(-2), 8, 0, 0));
        QCOMPARE(firedTexts(), (QStringList{"/monday night", "/saturday"}));
    }

    // The shutdown row counts as having a sound; its content "30" is its delay. A launch row has
    // none.
    void soundIsAnnouncedAheadOfItsRow_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<bool>("sounds");
        QTest::newRow("reminder") << makeRecord(kReminder, kDaily, "9:10:00") << true;
        QTest::newRow("countdown") << makeRecord(kCountdown, kNone, "9:10:00", "2026-12-14") << true;
        QTest::newRow("shutdown chime") << makeRecord(kShutdown, kDaily, "9:10:00", kNone, kNone, kNone, "30") << true;
        QTest::newRow("launch: no sound") << makeRecord(kLaunch, kDaily, "9:10:00") << false;
    }

    // A row with a sound is expected to wake the scheduler kSoundLeadSeconds early to emit
    // soundAhead. A launch row wakes it only at its own second.
    void soundIsAnnouncedAheadOfItsRow()
    {
        QFETCH(PlanRecord, row);
        QFETCH(bool, sounds);
        add(row);
        QSignalSpy ahead(m_scheduler.get(), &PlanScheduler::soundAhead);
        m_clock->set(at(kMonday, 9, 0, 0));
        m_scheduler->armPlanTimers();
        const qint64 lead = PlanScheduler::kSoundLeadSeconds;
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 10, 0).addSecs(sounds ? -lead : 0));
        QCOMPARE(ahead.count(), 0);
        if (sounds) {
            // The early wake only announces the sound: one soundAhead, no action yet, and the next
            // wake is the row's own second.
            tickAt(m_scheduler->nextWake());
            QCOMPARE(ahead.count(), 1);
            QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 10, 0));
            QVERIFY(m_actions->calls.isEmpty());
        }
        tickAt(at(kMonday, 9, 10, 0));
        // A launch row fires without any soundAhead, so one call is expected either way, yet the
        // announcement count stays at zero for it.
        QCOMPARE(m_actions->calls.size(), row.kind == kLaunch || sounds ? 1 : 0);
        QCOMPARE(ahead.count(), sounds ? 1 : 0);
    }

    // The rows of a second are read when the scheduler looks ahead to it; a plan changed and
    // announced after that is scanned as it is now.
    void rowsChangedAfterLookingAheadAreSeen_data()
    {
        QTest::addColumn<bool>("moveAway");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("a row added") << false << QStringList{"甲", "乙"};
        QTest::newRow("a row moved to another day") << true << QStringList{};
    }

    // The early wake for 9:10 has already read that second's rows. The row is then moved or a
    // second one is added, and arm announces the change before 9:10 arrives.
    void rowsChangedAfterLookingAheadAreSeen()
    {
        QFETCH(bool, moveAway);
        QFETCH(QStringList, fired);
        const qint64 id = add(makeRecord(kReminder, kDaily, "9:10:00", kNone, kNone, "/a.mp3", "甲"));
        m_clock->set(at(kMonday, 9, 0, 0));
        m_scheduler->armPlanTimers();
        tickAt(m_scheduler->nextWake()); // the head start for 9:10
        if (moveAway) {
            // Turning the daily row into a weekly Saturday row takes it off kMonday, so nothing
            // may fire at 9:10.
            PlanRecord row = *m_table->find(id);
            row.period = kWeekly;
            row.weekday = QStringLiteral("星期六");
            QVERIFY(m_table->update(row));
        } else {
            add(makeRecord(kReminder, kDaily, "9:10:00", kNone, kNone, "/a.mp3", "乙"));
        }
        m_scheduler->arm(PlanKind::Reminder);
        tickAt(at(kMonday, 9, 10, 0));
        QCOMPARE(firedTexts(), fired);
    }

    // The clock starts two seconds before the row's time, and the row is added after the scheduler
    // is armed. Arming Reminder therefore has to emit soundAhead at once, since its early moment
    // is already reached or near.
    void soundSavedWithinTheLeadIsAnnouncedAtOnce()
    {
        m_clock->set(at(kMonday, 9, 9, 58));
        m_scheduler->armPlanTimers();
        QSignalSpy ahead(m_scheduler.get(), &PlanScheduler::soundAhead);
        add(makeRecord(kReminder, kOnce, "9:10:00", "2026-12-14"));
        m_scheduler->arm(PlanKind::Reminder);
        QCOMPARE(ahead.count(), 1);
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 10, 0));
        // Said once for that second, however often the wake-up is planned again.
        m_scheduler->arm(PlanKind::Reminder);
        // A tick before 9:10 sees the second already announced and emits nothing more.
        tickAt(at(kMonday, 9, 9, 59));
        QCOMPARE(ahead.count(), 1);
    }

    // Renaming the table file away makes reopen throw. The 8:00 tick then fails and is retried one
    // second later.
    void failedScanIsTriedAgainASecondLater()
    {
        add(makeRecord(kReminder, kDaily, "8:00:00"));
        m_scheduler->armPlanTimers();
        const QString moved = m_table->filePath() + QStringLiteral(".away");
        QVERIFY(QFile::rename(m_table->filePath(), moved));
        QVERIFY_THROWS_EXCEPTION(PlanTableError, m_table->reopen());
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 8, 0, 1));
        QVERIFY(QFile::rename(moved, m_table->filePath()));
        m_table->reopen();
        // The failed 8:00:00 second is examined again in this tick, so its daily row fires late.
        tickAt(at(kMonday, 8, 0, 1));
        QCOMPARE(firedTexts().size(), 1);
        // The next wake is one hour after the 8:00:01 tick, since the only row is now a day away.
        QCOMPARE(m_scheduler->nextWake(), at(kMonday, 9, 0, 1));
    }

    // Each delay is content that is not a whole non-negative number, so the shutdown row cannot be
    // carried out.
    void shutdownDelayThatIsNoNumberKeepsTheRow_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::newRow("words") << "十秒";
        QTest::newRow("negative") << "-10";
    }

    void shutdownDelayThatIsNoNumberKeepsTheRow()
    {
        QFETCH(QString, delay);
        const qint64 id = add(makeRecord(kShutdown, kOnce, "8:00:00", "2026-12-14", kNone, kNone, delay));
        add(makeRecord(kShutdown, kOnce, "8:00:00", "2026-12-14", kNone, kNone, "30"));
        QStringList refusals;
        connect(m_scheduler.get(), &PlanScheduler::planRefused, this, [&](const QString& m) { refusals << m; });
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        // The refusal text quotes the row's delay, for example '十秒' is not a valid integer value.
        QCOMPARE(refusals, QStringList{QStringLiteral("'%1' is not a valid integer value").arg(delay)});
        QVERIFY(m_table->find(id)); // nothing happened to it
        // The row with a good delay still goes its way.
        QCOMPARE(m_actions->delays, QList<int>{30});
        QCOMPARE(m_table->rowCount(), 1);
    }

    // Four daily rows are due at 8:00:00, 8:00:01, 8:00:02 and 8:00:03, each with its second digit
    // as its text.
    void lateTickCatchesUpEverySecondOnce()
    {
        for (int s = 0; s < 4; ++s)
            add(makeRecord(kReminder, kDaily, QStringLiteral("8:00:0%1").arg(s), kNone, kNone, "/a.mp3", QString::number(s)));
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 7, 59, 59));
        // This one tick covers 8:00:00 through 8:00:02, so rows 0 to 2 fire, each once.
        tickAt(at(kMonday, 8, 0, 2, 700)); // three seconds late
        QCOMPARE(firedTexts(), (QStringList{"0", "1", "2"}));
        // A second tick inside 8:00:02 must not examine that second again.
        tickAt(at(kMonday, 8, 0, 2, 900)); // an early tick in the same second
        tickAt(at(kMonday, 8, 0, 3));
        QCOMPARE(firedTexts(), (QStringList{"0", "1", "2", "3"}));
        // The rows caught up say when they were due; the one in its own second does not.
        QList<std::optional<QTime>> lateFrom;
        for (const auto& call : m_actions->calls)
            lateFrom << call.lateFrom;
        // Rows 0 and 1 were caught up by the late tick and report their due time. Row 2 fired in
        // the tick's own second and row 3 fired on time, so neither reports one.
        QCOMPARE(lateFrom, (QList<std::optional<QTime>>{QTime(8, 0, 0), QTime(8, 0, 1), std::nullopt, std::nullopt}));
    }

    // gap is the number of seconds between the armed start and the single tick.
    void longGapIsNotCaughtUp_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("five minutes exactly") << 300 << QStringList{"early", "late"};
        QTest::newRow("past five minutes") << 301 << QStringList{"late"};
        QTest::newRow("a night's suspend") << 8 * 3600 << QStringList{"late"};
    }

    // The tick jumps from 7:00:00 straight to 7:00:00 plus gap. With gap 300 it lands at 7:05:00,
    // and 7:00:01 (299 s back) is caught up. With gap 301 it lands at 7:05:01, and 7:00:01 (300 s
    // back) is expected not to fire. Only the row in the tick's own second fires then.
    void longGapIsNotCaughtUp()
    {
        QFETCH(int, gap);
        const QDateTime start = at(kMonday, 7, 0, 0);
        add(makeRecord(kReminder, kDaily, "7:00:01", kNone, kNone, "/a.mp3", "early"));
        // The second row is placed exactly in the second the tick lands in, so it fires whatever
        // the gap.
        add(makeRecord(kReminder, kDaily, TimeTexts::timeText(start.addSecs(gap).time()), kNone, kNone, "/a.mp3", "late"));
        m_clock->set(start);
        m_scheduler->armPlanTimers();
        tickAt(start.addSecs(gap));
        QFETCH(QStringList, fired);
        QCOMPARE(firedTexts(), fired);
    }

    // Ticks once a second of real time through a day whose local clock is stepped or shifted by
    // daylight saving: a row fires at most once for one local date and time, and seconds
    // skipped forward within the catch-up window fire once, late.
    void eachRowFiresOncePerLocalSecond_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("startUtc");
        QTest::addColumn<int>("ticks");
        // stepAfterTick is the tick after which the clock jumps by stepSeconds. -1 means no jump,
        // leaving the zone's own daylight-saving change as the only shift.
        QTest::addColumn<int>("stepAfterTick");
        QTest::addColumn<int>("stepSeconds");
        QTest::addColumn<QStringList>("rowTimes");
        QTest::addColumn<QStringList>("fired");

        // Builds a UTC moment, so the start of each data row is fixed in real time regardless of
        // the zone.
        const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // Asia/Shanghai is UTC+8: 7:59:58 local.
        const QDateTime shanghai = utc(2026, 12, 13, 23, 59, 58);
        // Ticks reach 7:59:59 to 8:00:02, then the clock steps back two seconds, so 8:00:01 and
        // 8:00:02 come again. Each row is still expected to fire once.
        QTest::newRow("time sync steps back two seconds")
            << QByteArray("Asia/Shanghai") << shanghai << 8 << 4 << -2 << QStringList{"8:00:00", "8:00:01"}
            << QStringList{"8:00:00", "8:00:01"};
        // After tick 8, at 8:00:06, the clock falls back to 7:00:07. The 7:00:10 row has not fired
        // today and fires when it is reached; 8:00:00 does not fire twice.
        QTest::newRow("clock set back an hour")
            << QByteArray("Asia/Shanghai") << shanghai << 12 << 8 << -3600 << QStringList{"8:00:00", "7:00:10"}
            << QStringList{"8:00:00", "7:00:10"};
        // After 8:00:00 the clock jumps to 8:00:11. 8:00:05, skipped over, is caught up late, and
        // 8:00:12 fires in its own second.
        QTest::newRow("clock set forward ten seconds")
            << QByteArray("Asia/Shanghai") << shanghai << 4 << 2 << 10 << QStringList{"8:00:05", "8:00:12"}
            << QStringList{"8:00:05", "8:00:12"};
        // The jump lands at 8:10:01. 8:06:00 is 241 s back and expected to fire late; 8:01:00 is
        // 541 s back and expected not to fire at all.
        QTest::newRow("clock set forward ten minutes")
            << QByteArray("Asia/Shanghai") << shanghai << 4 << 2 << 600 << QStringList{"8:01:00", "8:06:00"}
            << QStringList{"8:06:00"};
        // 3:00 CEST falls back to 2:00 CET: 2:30 happens twice.
        QTest::newRow("Berlin repeats an hour")
            << QByteArray("Europe/Berlin") << utc(2026, 10, 25, 0, 29, 58) << 3610 << -1 << 0
            << QStringList{"2:30:00", "2:59:59", "2:00:00"} << QStringList{"2:30:00", "2:59:59", "2:00:00"};
        // 2:00 EDT falls back to 1:00 EST.
        QTest::newRow("New York repeats an hour")
            << QByteArray("America/New_York") << utc(2026, 11, 1, 5, 29, 58) << 3610 << -1 << 0
            << QStringList{"1:30:00"} << QStringList{"1:30:00"};
        // 2:00 CET springs to 3:00 CEST: the last minutes of the skipped hour fire late.
        QTest::newRow("Berlin skips an hour")
            << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 0, 59, 50) << 20 << -1 << 0
            << QStringList{"2:30:00", "2:58:00", "3:00:05"} << QStringList{"2:58:00", "3:00:05"};
    }

    // Real time advances one second per tick, and each tick is converted to local time in the
    // chosen zone. Daylight-saving changes therefore show up as repeated or skipped local seconds.
    void eachRowFiresOncePerLocalSecond()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, startUtc);
        QFETCH(int, ticks);
        QFETCH(int, stepAfterTick);
        QFETCH(int, stepSeconds);
        QFETCH(QStringList, rowTimes);
        QFETCH(QStringList, fired);

        // Set before any local conversion below, so startUtc.toLocalTime and every tick use the
        // test's zone. The previous zone comes back when the test function returns.
        const ScopedTimeZone localZone(zone);
        for (const QString& time : rowTimes)
            add(makeRecord(kReminder, kDaily, time, kNone, kNone, "/a.mp3", time));
        qint64 offset = 0;
        m_clock->set(startUtc.toLocalTime());
        m_scheduler->armPlanTimers();
        for (int i = 1; i <= ticks; ++i) {
            // i starts at 1, so a stepAfterTick of -1 never matches and no jump is added.
            if (i == stepAfterTick + 1)
                offset += stepSeconds;
            // Each tick is i seconds of real time after the start, plus any jump, and 3 ms into
            // the second like the other tests' moments.
            tickAt(startUtc.addSecs(i + offset).addMSecs(3).toLocalTime());
        }
        QCOMPARE(firedTexts(), fired);
    }

    void tickInsideAnActionExaminesNoSecondTwice_data()
    {
        QTest::addColumn<QDateTime>("outerTick");
        QTest::addColumn<QDateTime>("innerTick");
        QTest::addColumn<QStringList>("fired");
        // A dialog held open for two seconds keeps dispatching ticks.
        QTest::newRow("dialog open two seconds")
            << at(kMonday, 8, 0, 0) << at(kMonday, 8, 0, 2) << QStringList{"0", "0b", "1", "2"};
        // The interrupted late tick must not go on to seconds the set-back clock has not reached.
        QTest::newRow("clock set back meanwhile")
            << at(kMonday, 8, 0, 2) << at(kMonday, 7, 59, 59) << QStringList{"0", "0b"};
    }

    // Three rows at 8:00:00, 8:00:01 and 8:00:02, plus 0b at 8:00:00, which is scanned after row
    // 0. Row 0's action runs one nested tick at innerTick while the outer tick is still in
    // progress.
    void tickInsideAnActionExaminesNoSecondTwice()
    {
        QFETCH(QDateTime, outerTick);
        QFETCH(QDateTime, innerTick);
        QFETCH(QStringList, fired);
        for (int s = 0; s < 3; ++s)
            add(makeRecord(kReminder, kDaily, QStringLiteral("8:00:0%1").arg(s), kNone, kNone, "/a.mp3", QString::number(s)));
        add(makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "0b"));
        // Only the first action ticks again; without this flag each nested action would tick once
        // more.
        bool nested = false;
        m_actions->during = [&](const RecordingActions::Call&) {
            if (nested)
                return;
            nested = true;
            tickAt(innerTick);
        };
        m_clock->set(at(kMonday, 7, 59, 59));
        m_scheduler->armPlanTimers();
        tickAt(outerTick);
        QCOMPARE(firedTexts(), fired);
        // A later tick in the same second as the inner one must find nothing left to fire.
        tickAt(innerTick.addMSecs(500));
        QCOMPARE(firedTexts(), fired);
    }

    // A row due in the same second that changes while an earlier action holds the thread fires
    // as it is then, or not at all.
    void rowChangedDuringAnActionFiresAsItIsNow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("deleted") << "delete" << QStringList{"first"};
        QTest::newRow("text edited") << "text" << QStringList{"first", "新的文字"};
        QTest::newRow("moved to another time") << "time" << QStringList{"first"};
        QTest::newRow("made weekly on another day") << "weekday" << QStringList{"first"};
    }

    // The countdown row shares 8:00:00 with the reminder and is changed during the reminder's
    // action, before its own turn in the same second.
    void rowChangedDuringAnActionFiresAsItIsNow()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, fired);
        add(makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "first"));
        // Dated kMonday, so the countdown is due in this same second.
        const qint64 second = add(makeRecord(kCountdown, kNone, "8:00:00", TimeTexts::dateText(kMonday),
                                             kNone, "/a.mp3", "second"));
        m_actions->during = [&](const RecordingActions::Call&) {
            if (change == QLatin1String("delete")) {
                m_table->remove(second);
                return;
            }
            PlanRecord row = *m_table->find(second);
            if (change == QLatin1String("text"))
                row.content = QStringLiteral("新的文字");
            else if (change == QLatin1String("time"))
                row.time = QStringLiteral("9:00:00");
            else
                row = makeRecord(kCountdown, kWeekly, "8:00:00", kNone, QStringLiteral("二"));
            // makeRecord builds a new record, so the id is set back to the countdown's for update
            // to address the same row.
            row.id = second;
            QVERIFY(m_table->update(row));
        };
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), fired);
    }

    // The agent ends while an action is being carried out (the shutdown count ran out beneath
    // its dialog): what was due after it has not run and must stay in the table.
    void stoppedDuringAnActionLeavesTheRestUnrun()
    {
        const QString today = TimeTexts::dateText(kMonday);
        const qint64 launch = add(makeRecord(kLaunch, kOnce, "8:00:00", today, kNone, "/bin/true", "launch"));
        const qint64 shutdown = add(makeRecord(kShutdown, kOnce, "8:00:00", today, kNone, kNone, "30"));
        const qint64 countdown = add(makeRecord(kCountdown, kNone, "8:00:00", today, kNone, "/a.mp3", "倒计时"));
        // Stopping from inside the first action simulates the agent ending. The launch one-off ran
        // and was deleted; the shutdown and countdown rows after it must be untouched.
        m_actions->during = [&](const RecordingActions::Call&) { m_scheduler->stop(); };
        m_scheduler->armPlanTimers();
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), QStringList{"/bin/true"});
        QVERIFY(!m_table->find(launch));
        QVERIFY(m_table->find(shutdown));
        QVERIFY(m_table->find(countdown));
        // A stopped scheduler runs nothing more, even in the next second.
        tickAt(at(kMonday, 8, 0, 1));
        QCOMPARE(m_actions->calls.size(), 1);
    }

    // The work-day setting is read at the moment a row matches. A change written between two
    // matches takes effect at the next one, without any replan.
    void workdayIsReadFromSettingsAtEachMatch()
    {
        add(makeRecord(kReminder, kWorkday, "8:00:00", kNone, kNone, "/a.mp3", "上班"));
        m_clock->set(at(kSaturday, 7, 59, 59));
        m_scheduler->armPlanTimers();
        tickAt(at(kSaturday, 8, 0, 0)); // no config.ini: every day is a work day
        QCOMPARE(firedTexts().size(), 1);

        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期六"), QStringLiteral("0"));
        // A week later, with the Saturday box now "0", the row must not fire, so the count stays
        // at 1.
        tickAt(at(kSaturday.addDays(7), 7, 59, 59));
        tickAt(at(kSaturday.addDays(7), 8, 0, 0));
        QCOMPARE(firedTexts().size(), 1);

        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期六"), QStringLiteral("1"));
        tickAt(at(kSaturday.addDays(14), 7, 59, 59));
        tickAt(at(kSaturday.addDays(14), 8, 0, 0));
        QCOMPARE(firedTexts().size(), 2);
    }

    // Saturday and Sunday unticked: the calendar's 休 and 班 decide before the weekday boxes, at
    // each match, and a changed calendar file counts from the next match on.
    void holidaysDecideAtEachMatch()
    {
        // programs stands in for the folder with the shipped calendar; m_dir serves as the user's
        // folder.
        QTemporaryDir programs;
        QFile shipped(QDir(programs.path()).filePath(HolidayCalendar::kShippedFileName));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("2026-10-01 休 国庆\n2026-10-10 班 国庆\n");
        shipped.close();
        LiveHolidayCalendar holidays(programs.path(), m_dir.path());
        m_scheduler->setHolidayCalendar(&holidays.calendar());
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期六"),
                              QStringLiteral("0"));
        m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期日"),
                              QStringLiteral("0"));
        add(makeRecord(kReminder, kWorkday, "8:00:00", kNone, kNone, "/a.mp3", "上班"));

        // Ticks just before and at 8:00 on the given day. It returns the total number of calls so
        // far, not the number for that day.
        const auto fireCountOn = [this](QDate day) {
            tickAt(QDateTime(day, QTime(7, 59, 59)));
            tickAt(QDateTime(day, QTime(8, 0, 0)));
            return firedTexts().size();
        };
        m_clock->set(QDateTime(QDate(2026, 9, 30), QTime(23, 0)));
        m_scheduler->armPlanTimers();
        QCOMPARE(fireCountOn(QDate(2026, 10, 1)), 0);  // a Thursday off
        QCOMPARE(fireCountOn(QDate(2026, 10, 10)), 1); // a Saturday worked

        // The spy must exist before reload, which is expected to emit reloaded exactly once.
        QSignalSpy reloaded(&holidays, &LiveHolidayCalendar::reloaded);
        QFile mine(m_dir.filePath(HolidayCalendar::kUserFileName));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("2026-10-12 休 公司年假\n2026-10-15 休 公司年假\n");
        mine.close();
        holidays.reload();
        QCOMPARE(reloaded.size(), 1);
        // The first day of the user file is a weekday marked 休, so the row must not fire there and
        // the total stays at 1.
        QCOMPARE(fireCountOn(QDate(2026, 10, 12)), 1);

        m_settings->writeText(SettingKeys::kFollowHolidays, QStringLiteral("0"));
        // With kFollowHolidays "0", only the weekday boxes count. The second 休 day of the user
        // file, also a weekday, fires the row.
        QCOMPARE(fireCountOn(QDate(2026, 10, 15)), 2); // the weekday boxes alone
        m_settings->writeText(SettingKeys::kFollowHolidays, QStringLiteral("1"));
        // Following holidays again, an unmarked Saturday with its box unticked does not fire.
        QCOMPARE(fireCountOn(QDate(2026, 10, 17)), 2); // an ordinary Saturday
        // holidays is a local that dies when this function returns, while m_scheduler lives until
        // cleanup, so the scheduler is detached from its calendar first.
        m_scheduler->setHolidayCalendar(nullptr);
    }

    // The row is due at 8:00:01, inside the three ticks during which the table file is missing.
    void failedSecondIsRetriedAndReportedOnce()
    {
        add(makeRecord(kReminder, kDaily, "8:00:01", kNone, kNone, "/a.mp3", "失败的那一秒"));
        m_clock->set(at(kMonday, 7, 59, 59));
        m_scheduler->armPlanTimers();
        QStringList reports;
        connect(m_scheduler.get(), &PlanScheduler::scanFailed, this, [&](const QString& m) { reports << m; });

        const QString moved = m_table->filePath() + QStringLiteral(".away");
        QVERIFY(QFile::rename(m_table->filePath(), moved));
        QVERIFY_THROWS_EXCEPTION(PlanTableError, m_table->reopen());
        for (int s = 0; s < 3; ++s)
            tickAt(at(kMonday, 8, 0, s));
        // Three failing ticks give a single scanFailed report, and Reminder stays armed.
        QCOMPARE(reports.size(), 1);
        QVERIFY(m_scheduler->isArmed(PlanKind::Reminder));
        QVERIFY(m_actions->calls.isEmpty());

        QVERIFY(QFile::rename(moved, m_table->filePath()));
        m_table->reopen();
        // At 8:00:03 the failed seconds are examined again, so the 8:00:01 row fires late.
        tickAt(at(kMonday, 8, 0, 3));
        QCOMPARE(firedTexts(), QStringList{"失败的那一秒"});
        // The row that fired late must not fire a second time.
        tickAt(at(kMonday, 8, 0, 4));
        QCOMPARE(firedTexts().size(), 1);
    }

    // config.ini that cannot be read (here a folder in its place) while the work days are
    // needed: at midnight, when the seconds worth waking for are found again, and between one
    // row's firing and the next row's. The alarm stays armed, and each row fires once it can
    // be read again.
    void unreadableSettingsStopNothingAndLoseNoRow()
    {
        // A folder created at the settings path makes config.ini unreadable; removing it restores
        // the no-file state.
        const QString settingsPath = m_settings->path();
        const auto breakSettings = [&] { QVERIFY(QDir().mkdir(settingsPath)); };
        const auto mendSettings = [&] { QVERIFY(QDir().rmdir(settingsPath)); };
        add(makeRecord(kLaunch, kWorkday, "8:00:00", kNone, kNone, "/first"));
        add(makeRecord(kLaunch, kWorkday, "8:00:00", kNone, kNone, "/second"));
        QStringList reports;
        connect(m_scheduler.get(), &PlanScheduler::scanFailed, this, [&](const QString& m) { reports << m; });
        // The clock starts one second before midnight on the day before kMonday, so the first tick
        // crosses into Monday.
        m_clock->set(at(kMonday.addDays(-1), 23, 59, 59));
        m_scheduler->armPlanTimers();

        breakSettings();
        // The midnight replan needs the work days and cannot read them. The scheduler must still
        // plan a wake in the future rather than none.
        tickAt(at(kMonday, 0, 0, 0));
        QVERIFY(m_scheduler->nextWake().isValid());
        QVERIFY(m_scheduler->nextWake() > m_clock->now());
        mendSettings();

        // Breaking the settings during /first's action makes the work-day check of /second, due in
        // the same second, fail.
        m_actions->during = [&](const RecordingActions::Call& call) {
            if (call.first == QLatin1String("/first"))
                breakSettings();
        };
        tickAt(at(kMonday, 8, 0, 0));
        QCOMPARE(firedTexts(), QStringList{"/first"});
        QCOMPARE(reports.size(), 1);
        QVERIFY(m_scheduler->nextWake().isValid());
        mendSettings();
        // With the settings readable again, the second row's 8:00:00 is caught up at 8:00:01.
        tickAt(at(kMonday, 8, 0, 1));
        QCOMPARE(firedTexts(), (QStringList{"/first", "/second"}));
        tickAt(at(kMonday, 8, 0, 2));
        QCOMPARE(firedTexts().size(), 2);
    }

    // With the real timer and a real modal dialog: the launch failure box or the shutdown
    // question of one row holds back no row of a later kind due in the same second.
    void kindsFireBeneathAnotherKindsDialog_data()
    {
        QTest::addColumn<QString>("dialogKind");
        QTest::addColumn<QStringList>("firedBeneath");
        QTest::newRow("launch failure box") << kLaunch << QStringList{"shutdown", "reminder"};
        QTest::newRow("shutdown question") << kShutdown << QStringList{"reminder"};
    }

    // Uses its own scheduler on the system clock, so real timers drive the scans while the modal
    // dialog's event loop runs.
    void kindsFireBeneathAnotherKindsDialog()
    {
        QFETCH(QString, dialogKind);
        QFETCH(QStringList, firedBeneath);
        SystemClock clock;
        PlanScheduler scheduler(*m_table, *m_settings, clock, *m_actions);
        // Two seconds ahead leaves time to add the rows before their second arrives.
        const QDateTime due = clock.now().addSecs(2);
        const QString time = TimeTexts::timeText(due.time());
        const QString date = TimeTexts::dateText(due.date());
        add(makeRecord(kCountdown, kNone, time, date, kNone, "/a.mp3", "countdown"));
        add(makeRecord(kShutdown, kOnce, time, date, kNone, kNone, "30"));
        // The program path does not exist; the launch action is only recorded here.
        add(makeRecord(kLaunch, kOnce, time, date, kNone, "/nowhere/程序", "launch"));

        QStringList actionsBeneath;
        bool dialogOpen = false;
        // The dialog opens on the chosen kind's action. Every action recorded while it is open
        // counts as fired beneath it.
        m_actions->during = [&](const RecordingActions::Call& call) {
            if (dialogOpen) {
                actionsBeneath << call.action;
                return;
            }
            // Launch rows are recorded as "open" calls and shutdown rows as "shutdown" calls.
            if (call.action != (dialogKind == kLaunch ? QLatin1String("open") : QLatin1String("shutdown")))
                return;
            QDialog dialog;
            QTimer poll;
            // Closes the dialog once all three rows have acted. The six-second reject below ends
            // it anyway, so the test cannot hang.
            connect(&poll, &QTimer::timeout, &dialog, [&] {
                if (m_actions->calls.size() >= 3)
                    dialog.accept();
            });
            poll.start(20);
            QTimer::singleShot(6000, &dialog, &QDialog::reject);
            dialogOpen = true;
            dialog.exec();
            dialogOpen = false;
        };
        scheduler.armPlanTimers();
        // Waits up to ten seconds of real time for the three calls.
        QTRY_VERIFY_WITH_TIMEOUT(m_actions->calls.size() >= 3, 10000);
        // The expected lists put launch first, then shutdown, then the countdown's reminder call,
        // although the rows were added in the reverse order.
        QCOMPARE(actionsBeneath, firedBeneath);
        // Each one-off row went once it had run.
        QCOMPARE(m_table->rowCount(), 0);
    }

    // With the real timer: a dialog opened by an action or by a failure report runs its own
    // event loop, and the scans must go on beneath it.
    void scansGoOnBeneathADialog_data()
    {
        QTest::addColumn<bool>("openedByFailure");
        QTest::newRow("action's dialog") << false;
        QTest::newRow("failure report") << true;
    }

    // Three daily rows two, three and four seconds ahead, on the system clock, with a dialog held
    // open either by the first action or by the scan-failure report.
    void scansGoOnBeneathADialog()
    {
        QFETCH(bool, openedByFailure);
        SystemClock clock;
        PlanScheduler scheduler(*m_table, *m_settings, clock, *m_actions);
        // Rows two and three seconds ahead; the first opens the dialog when failing is not the test.
        const QDateTime now = clock.now();
        const QString first = TimeTexts::timeText(now.addSecs(2).time());
        const QString later = TimeTexts::timeText(now.addSecs(3).time());
        const QString latest = TimeTexts::timeText(now.addSecs(4).time());
        add(makeRecord(kReminder, kDaily, first, kNone, kNone, "/a.mp3", "first"));
        add(makeRecord(kReminder, kDaily, later, kNone, kNone, "/a.mp3", "later"));
        add(makeRecord(kReminder, kDaily, latest, kNone, kNone, "/a.mp3", "latest"));

        QStringList firedBeneath;
        bool dialogOpen = false;
        // Shared by both cases. In the failure case the poll also puts the table file back while
        // the dialog is showing.
        const auto holdDialog = [&] {
            QDialog dialog;
            QTimer poll;
            connect(&poll, &QTimer::timeout, &dialog, [&] {
                // The file is missing only while the failure case has it renamed away, so this
                // runs once.
                if (openedByFailure && !QFile::exists(m_table->filePath())) {
                    // The table comes back while the report is still on screen.
                    QVERIFY(QFile::rename(m_table->filePath() + QStringLiteral(".away"), m_table->filePath()));
                    m_table->reopen();
                }
                if (m_actions->calls.size() >= 3)
                    dialog.accept();
            });
            poll.start(50);
            // Fallback close after eight seconds if the three calls never come.
            QTimer::singleShot(8000, &dialog, &QDialog::reject);
            dialogOpen = true;
            dialog.exec();
            dialogOpen = false;
        };
        // While a dialog is open each action records its text. Otherwise, in the action case only,
        // the first action opens the dialog.
        m_actions->during = [&](const RecordingActions::Call& call) {
            if (dialogOpen)
                firedBeneath << call.second;
            else if (!openedByFailure)
                holdDialog();
        };
        int reports = 0;
        // Every scanFailed report opens a dialog, so a second report would also block inside its
        // own dialog.
        connect(&scheduler, &PlanScheduler::scanFailed, this, [&] {
            ++reports;
            holdDialog();
        });
        scheduler.armPlanTimers();
        // The table is moved away after arming, so the first due second's scan fails and triggers
        // the report.
        if (openedByFailure) {
            QVERIFY(QFile::rename(m_table->filePath(), m_table->filePath() + QStringLiteral(".away")));
            QVERIFY_THROWS_EXCEPTION(PlanTableError, m_table->reopen());
        }
        // Waits up to fifteen seconds of real time for all three rows to act.
        QTRY_VERIFY_WITH_TIMEOUT(m_actions->calls.size() >= 3, 15000);
        QCOMPARE(reports, openedByFailure ? 1 : 0);
        // The failed seconds were examined again once the table was back.
        QCOMPARE(firedTexts(), (QStringList{"first", "later", "latest"}));
        // In the failure case all three rows fire while the report is open; in the action case the
        // first row's own dialog holds the other two.
        QCOMPARE(firedBeneath, openedByFailure ? (QStringList{"first", "later", "latest"})
                                               : (QStringList{"later", "latest"}));
    }
};

// Provides main, creating the application object that the QDialog cases need before any test runs.
QTEST_MAIN(TestPlanScheduler)
#include "tst_plan_scheduler.moc"
