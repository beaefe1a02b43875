#include "examined_mark.h"
#include "ring_log.h"
#include "missed_plan_watch.h"
#include "missed_plans.h"
#include "missed_plans_window.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_file.h"
#include "test_support.h"

#include <QFile>
#include <QMap>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <time.h>

using namespace PlanTexts;

Q_DECLARE_METATYPE(PlanRecord)

namespace {

QDateTime at(int year, int month, int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(year, month, day), QTime(h, m, s, 3));
}

// Each row names itself in its text (its path for a launch row).
const QList<PlanRecord>& rowsOfEveryKind()
{
    static const QList<PlanRecord> rows{
        makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "once"),
        makeRecord(kReminder, kDaily, "7:30:00", kNone, kNone, "/a.mp3", "daily"),
        makeRecord(kLaunch, kWorkday, "8:30:00", kNone, kNone, "workday-launch", ""),
        makeRecord(kShutdown, kWeekly, "8:45:00", kNone, "一", "", "weekly-shutdown"),
        makeRecord(kCountdown, kNone, "8:10:00", "2026-12-14", kNone, "/a.mp3", "countdown"),
        makeRecord(kReminder, kMonthly, "8:20:00", "14号", kNone, "/a.mp3", "monthly"),
        makeRecord(kReminder, kWeekly, "8:00:00", kNone, "二", "/a.mp3", "tuesday"),
        makeRecord(kReminder, kDaily, "0:10:00", kNone, kNone, "/a.mp3", "midnight"),
        makeRecord(kLaunch, kOnce, "8:00:00", "2026-12-13", kNone, "yesterday-launch", ""),
        makeRecord(kReminder, kDaily, "8:57:00", kNone, kNone, "/a.mp3", "late"),
    };
    return rows;
}

QString nameOf(const PlanRecord& row)
{
    return row.kind == kLaunch ? row.path : row.content;
}

// "name" for a plan missed once, "name×n" for more.
QStringList summary(const QList<MissedPlan>& plans)
{
    QStringList names;
    for (const MissedPlan& plan : plans)
        names << (plan.times == 1 ? nameOf(plan.row) : QStringLiteral("%1×%2").arg(nameOf(plan.row)).arg(plan.times));
    return names;
}

} // namespace

// What fell due while no agent ran or the system slept: found by the rules of firing, shown
// once, never carried out late beyond the catch-up.
class TestMissedPlans : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PlanTable> m_table;
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<RecordingActions> m_actions;
    std::unique_ptr<PlanScheduler> m_scheduler;
    std::unique_ptr<MissedPlanWatch> m_watch;

    // An agent starting now: a new scheduler and watch over the same files.
    void startAgent()
    {
        m_watch.reset();
        m_scheduler = std::make_unique<PlanScheduler>(*m_table, *m_settings, *m_clock, *m_actions);
        m_watch = std::make_unique<MissedPlanWatch>(*m_table, *m_scheduler, m_dir->path());
        m_watch->start();
    }

    // Ends the agent as 退出 does.
    void endAgent()
    {
        m_watch->save();
        m_scheduler->stop();
    }

    QStringList firedNames() const
    {
        QStringList names;
        for (const auto& call : m_actions->calls)
            names << (call.action == QLatin1String("reminder") ? call.second : call.first);
        return names;
    }

    void addRows(const QList<PlanRecord>& rows)
    {
        for (const PlanRecord& row : rows)
            m_table->append(row);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString tablePath = m_dir->filePath(QStringLiteral("data.tdb"));
        createPlanTableFile(tablePath);
        m_table = std::make_unique<PlanTable>(tablePath);
        m_settings = std::make_unique<SettingsFile>(m_dir->filePath(QStringLiteral("config.ini")));
        // Work days Monday to Friday.
        for (const char* weekend : {"星期六", "星期日"})
            m_settings->writeText(QStringLiteral("Workday"), QString::fromUtf8(weekend), QStringLiteral("0"));
        m_clock = std::make_unique<ManualClock>(at(2026, 12, 14, 7, 0));
        m_actions = std::make_unique<RecordingActions>();
    }

    void cleanup()
    {
        m_watch.reset();
        m_scheduler.reset();
        m_table.reset();
    }

    void gapIsLookedBackOver_data()
    {
        QTest::addColumn<QDateTime>("ended");
        QTest::addColumn<QDateTime>("back");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("fired");

        const QStringList morning{"once", "daily", "workday-launch", "weekly-shutdown", "countdown", "monthly"};
        QTest::newRow("ended, started two hours later")
            << at(2026, 12, 14, 7, 0) << at(2026, 12, 14, 9, 0) << false << morning << QStringList{"late"};
        QTest::newRow("a two-hour suspend")
            << at(2026, 12, 14, 7, 0) << at(2026, 12, 14, 9, 0) << true << morning << QStringList{"late"};
        // The countdown falls due exactly where the catch-up begins: missed, not fired.
        QTest::newRow("across midnight")
            << at(2026, 12, 13, 23, 0) << at(2026, 12, 14, 8, 15) << false
            << QStringList{"once", "daily", "countdown", "midnight"} << QStringList{};
        QTest::newRow("a suspend across midnight")
            << at(2026, 12, 13, 23, 0) << at(2026, 12, 14, 8, 15) << true
            << QStringList{"once", "daily", "countdown", "midnight"} << QStringList{};
        // Back to 11-13 8:55, 31 days before the catch-up: weekdays 11-16 … 12-14 (21 of them),
        // Mondays 11-16 … 12-14, Tuesdays 11-17 … 12-8, the 14th of two months.
        QTest::newRow("longer than 31 days")
            << at(2026, 11, 1, 7, 0) << at(2026, 12, 14, 9, 0) << false
            << QStringList{"once", "daily×31", "workday-launch×21", "weekly-shutdown×5", "countdown",
                           "monthly×2", "tuesday×4", "midnight×31", "yesterday-launch", "late×31"}
            << QStringList{"late"};
        QTest::newRow("inside the catch-up")
            << at(2026, 12, 14, 8, 56) << at(2026, 12, 14, 9, 0) << false << QStringList{} << QStringList{"late"};
        QTest::newRow("a suspend inside the catch-up")
            << at(2026, 12, 14, 8, 56) << at(2026, 12, 14, 9, 0) << true << QStringList{} << QStringList{"late"};
    }

    void gapIsLookedBackOver()
    {
        QFETCH(QDateTime, ended);
        QFETCH(QDateTime, back);
        QFETCH(bool, suspended);
        addRows(rowsOfEveryKind());
        m_clock->set(ended);
        startAgent();
        if (!suspended) {
            endAgent();
            m_clock->set(back);
            startAgent();
        }
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        if (suspended) {
            m_clock->set(back);
            m_scheduler->tick(); // as on resuming
        } else {
            // A start examines the gap as soon as its event loop runs.
            QCoreApplication::processEvents();
        }
        QFETCH(QStringList, listed);
        QFETCH(QStringList, fired);
        const QList<MissedPlan> found = missed.isEmpty() ? QList<MissedPlan>{}
                                                         : missed.first().first().value<QList<MissedPlan>>();
        QCOMPARE(summary(found), listed);
        QCOMPARE(firedNames(), fired);
        QVERIFY(missed.size() <= 1);
    }

    // Shown once: neither a second start nor a crash right after brings them back.
    void missedPlansAreListedOnce_data()
    {
        QTest::addColumn<bool>("endedNormally");
        QTest::newRow("ended again") << true;
        QTest::newRow("killed") << false;
    }

    void missedPlansAreListedOnce()
    {
        QFETCH(bool, endedNormally);
        addRows(rowsOfEveryKind());
        startAgent();
        endAgent();
        m_clock->set(at(2026, 12, 14, 9, 0));
        startAgent();
        QSignalSpy first(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        QCOMPARE(first.size(), 1);
        if (endedNormally)
            endAgent();
        m_clock->set(at(2026, 12, 14, 9, 1));
        startAgent();
        QSignalSpy second(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        QVERIFY(second.isEmpty());
        QCOMPARE(firedNames(), QStringList{"late"});
    }

    // The wake-up for a row was due before the system slept through it: the moment saved then
    // (the ten-minute save, logind's warning) stays before the row, so the next start finds it.
    void overdueWakeKeepsTheMarkBehind()
    {
        m_table->append(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "once"));
        startAgent();
        m_clock->set(at(2026, 12, 14, 10, 0)); // no tick came
        m_watch->save();
        const QDateTime saved = ExaminedMark(m_dir->path()).read().value_or(QDateTime());
        QVERIFY2(saved >= at(2026, 12, 14, 7, 0) && saved < at(2026, 12, 14, 8, 0), qPrintable(saved.toString()));
        m_scheduler->stop();
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        QCOMPARE(missed.size(), 1);
        QCOMPARE(summary(missed.first().first().value<QList<MissedPlan>>()), QStringList{"once"});
        QVERIFY(m_actions->calls.isEmpty());
    }

    // Nothing that rang, or that the agent was awake for, is listed: not after the clock went
    // back and then forward past the catch-up, not after a start with a clock behind the
    // stored moment (a flat CMOS battery) corrected later, not at the ordinary hourly wake-up.
    void nothingExaminedIsListed_data()
    {
        QTest::addColumn<QList<QDateTime>>("ticks");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("fired");
        // Rows: "late" daily at 8:57, "after" daily at 9:10; the agent starts at 8:50.
        QTest::newRow("set back, then forward")
            << QList<QDateTime>{at(2026, 12, 14, 8, 57), at(2026, 12, 14, 8, 40), at(2026, 12, 14, 9, 30)}
            << QStringList{"after"} << QStringList{"late"};
        QTest::newRow("set back a day, then forward")
            << QList<QDateTime>{at(2026, 12, 14, 8, 57), at(2026, 12, 13, 9, 0), at(2026, 12, 14, 9, 30)}
            << QStringList{"after"} << QStringList{"late"};
        QTest::newRow("woken on time, an hour apart")
            << QList<QDateTime>{at(2026, 12, 14, 8, 57), at(2026, 12, 14, 9, 10), at(2026, 12, 14, 10, 10),
                                at(2026, 12, 14, 11, 10)}
            << QStringList{} << QStringList{"late", "after"};
    }

    void nothingExaminedIsListed()
    {
        QFETCH(QList<QDateTime>, ticks);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, fired);
        m_table->append(makeRecord(kReminder, kDaily, "8:57:00", kNone, kNone, "/a.mp3", "late"));
        m_table->append(makeRecord(kReminder, kDaily, "9:10:00", kNone, kNone, "/a.mp3", "after"));
        m_clock->set(at(2026, 12, 14, 8, 50));
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QSignalSpy seconds(m_scheduler.get(), &PlanScheduler::secondsMissed);
        for (const QDateTime& moment : ticks) {
            m_clock->set(moment);
            m_scheduler->tick();
        }
        QStringList found;
        for (const QList<QVariant>& signal : missed)
            found += summary(signal.first().value<QList<MissedPlan>>());
        QCOMPARE(found, listed);
        QCOMPARE(firedNames(), fired);
        if (listed.isEmpty())
            QVERIFY(seconds.isEmpty()); // nothing looked up
    }

    void startWithAClockBehindKeepsTheMark()
    {
        addRows(rowsOfEveryKind());
        m_clock->set(at(2026, 12, 14, 9, 0));
        startAgent();
        endAgent();
        const QDateTime stored = ExaminedMark(m_dir->path()).read().value_or(QDateTime());

        m_clock->set(at(2026, 11, 20, 10, 0));
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        m_watch->save();
        QCOMPARE(ExaminedMark(m_dir->path()).read().value_or(QDateTime()), stored);

        // Set right by NTP: only the minutes since the stored moment count.
        m_clock->set(at(2026, 12, 14, 9, 10));
        m_scheduler->tick();
        QVERIFY(missed.isEmpty());
        QVERIFY(m_actions->calls.isEmpty());
    }

    // What rang before a restart does not ring again when the clock then goes back over it, be
    // the run ended by 退出 or killed.
    void clockSetBackOverAnEarlierRun_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ended") << false;
        QTest::newRow("killed") << true;
    }
    void clockSetBackOverAnEarlierRun()
    {
        QFETCH(bool, killed);
        addRows({makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "daily")});
        m_clock->set(at(2026, 12, 14, 7, 59, 50));
        startAgent();
        m_clock->set(at(2026, 12, 14, 8, 0, 0));
        m_scheduler->tick();
        QCOMPARE(firedNames(), QStringList{"daily"});
        m_clock->set(at(2026, 12, 14, 8, 0, 5));
        if (!killed)
            endAgent();
        m_clock->set(at(2026, 12, 14, 8, 1, 0));
        startAgent();
        QCoreApplication::processEvents();
        m_clock->set(at(2026, 12, 14, 7, 59, 0));
        m_scheduler->tick();
        m_clock->set(at(2026, 12, 14, 8, 0, 1));
        m_scheduler->tick();
        QCOMPARE(firedNames(), QStringList{"daily"});
        // The next day it rings as ever.
        m_clock->set(at(2026, 12, 15, 8, 0, 0));
        m_scheduler->tick();
        QCOMPARE(firedNames(), (QStringList{"daily", "daily"}));
    }

    // Killed right after carrying out the first of three rows due in one second, with nothing
    // saved on the way out: the next start neither carries that one out again nor lists it, and
    // treats the other two as due while no agent ran.
    void killInTheMiddleOfASecond_data()
    {
        QTest::addColumn<int>("downSeconds");
        QTest::addColumn<QStringList>("firedAfterStart");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("back within the catch-up") << 60 << QStringList{"third", "second"} << QStringList{};
        QTest::newRow("back an hour later") << 3600 << QStringList{} << QStringList{"third", "second"};
    }
    void killInTheMiddleOfASecond()
    {
        QFETCH(int, downSeconds);
        QFETCH(QStringList, firedAfterStart);
        QFETCH(QStringList, listed);
        addRows({makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "first"),
                 makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "second"),
                 makeRecord(kReminder, kDaily, "8:00:00", kNone, kNone, "/a.mp3", "third")});
        m_clock->set(at(2026, 12, 14, 7, 59, 50));
        startAgent();
        // What a kill right after the first action leaves on disk.
        const QStringList kept{ExaminedMark(m_dir->path()).filePath(), RingLog(m_dir->path()).filePath()};
        QMap<QString, QByteArray> left;
        m_actions->during = [&](const RecordingActions::Call&) {
            if (!left.isEmpty())
                return;
            for (const QString& path : kept) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                left[path] = file.readAll();
            }
        };
        m_clock->set(at(2026, 12, 14, 8, 0, 0));
        m_scheduler->tick();
        m_actions->during = {};
        QCOMPARE(firedNames().first(), QStringLiteral("first"));
        m_watch.reset();
        m_scheduler.reset();
        for (const QString& path : kept) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(left[path]);
        }
        // The one-off row was deleted after the kill; it comes back, in a later place.
        QVERIFY(m_table->append(makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14", kNone, "/a.mp3", "second")) > 0);

        m_actions->calls.clear();
        m_clock->set(at(2026, 12, 14, 8, 0, 0).addSecs(downSeconds));
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        QCOMPARE(firedNames(), firedAfterStart);
        QCOMPARE(summary(missed.isEmpty() ? QList<MissedPlan>() : missed.first().first().value<QList<MissedPlan>>()),
                 listed);
    }

    // A shutdown row refused for its delay was seen to: a start after a kill does not list it.
    void refusedRowIsNotMissedAfterAKill()
    {
        addRows({makeRecord(kShutdown, kDaily, "8:00:00", kNone, kNone, kNone, "1e3")});
        m_clock->set(at(2026, 12, 14, 7, 59, 50));
        startAgent();
        QSignalSpy refused(m_scheduler.get(), &PlanScheduler::planRefused);
        m_clock->set(at(2026, 12, 14, 8, 0, 0));
        m_scheduler->tick();
        QCOMPARE(refused.size(), 1);
        m_watch.reset();
        m_scheduler.reset();
        m_clock->set(at(2026, 12, 14, 9, 0, 0));
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QCoreApplication::processEvents();
        QVERIFY(missed.isEmpty());
    }

    // The zone changes while the local moment examined stays: the mark is written again, as
    // the instant it now is.
    void markFollowsAZoneChange()
    {
        addRows({makeRecord(kReminder, kDaily, "7:30:00", kNone, kNone, "/a.mp3", "daily")});
        m_clock->set(at(2026, 12, 14, 9, 0));
        startAgent();
        m_watch->save();
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        m_watch->save();
        // Read while the zone is the new one: a local time reads by the zone of the moment.
        const QDateTime read = ExaminedMark(m_dir->path()).read().value_or(QDateTime()).toUTC();
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(read, QDateTime(QDate(2026, 12, 14), QTime(3, 30), Qt::UTC));
    }

    // The log of what was carried out: read back as written, bad lines passed over, cut to the
    // two days before the newest entry.
    void ringLog()
    {
        RingLog log(m_dir->path());
        QVERIFY(log.read().isEmpty());
        const qint64 day = 86400;
        const qint64 base = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
        QVERIFY(log.append({base - 3 * day, 7}));
        QFile file(log.filePath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("garbage\n2026-13-01T08:00:00 9\n2026-12-14T08:00:00 x\n");
        file.close();
        QVERIFY(log.append({base - day, 8}));
        QVERIFY(log.append({base, 9}));
        QCOMPARE(log.read(), (QList<RingLog::Entry>{{base - 3 * day, 7}, {base - day, 8}, {base, 9}}));
        log.cut(base);
        QCOMPARE(log.read(), (QList<RingLog::Entry>{{base - day, 8}, {base, 9}}));
    }

    // Seen, the one-off rows go: they can never fire. Recurring rows stay, and so does a one-off
    // row the user changed while the list was open.
    void seenOneOffRowsAreDeleted()
    {
        addRows(rowsOfEveryKind());
        startAgent();
        endAgent();
        m_clock->set(at(2026, 12, 14, 9, 0));
        startAgent();
        QSignalSpy missed(m_watch.get(), &MissedPlanWatch::missed);
        QSignalSpy deleted(m_watch.get(), &MissedPlanWatch::rowsDeleted);
        QCoreApplication::processEvents();
        const QList<MissedPlan> plans = missed.first().first().value<QList<MissedPlan>>();
        PlanRecord edited = plans.at(4).row; // the countdown
        QCOMPARE(edited.content, QStringLiteral("countdown"));
        edited.time = QStringLiteral("18:10:00");
        QVERIFY(m_table->update(edited));

        m_watch->acknowledge(plans);
        QCOMPARE(deleted.size(), 1);
        QStringList left;
        for (const PlanRecord& row : m_table->rows())
            left << nameOf(row);
        QCOMPARE(left, (QStringList{"daily", "workday-launch", "weekly-shutdown", "countdown", "monthly",
                                    "tuesday", "midnight", "yesterday-launch", "late"}));
        m_watch->acknowledge(plans);
        QCOMPARE(deleted.size(), 1); // nothing more to delete
    }

    void markFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QDateTime>("read");
        QTest::newRow("none") << QByteArray() << QDateTime();
        QTest::newRow("written") << QByteArray("examined=2026-12-14T00:30:05Z\n")
                                 << QDateTime(QDate(2026, 12, 14), QTime(8, 30, 5)); // TZ=Asia/Shanghai
        QTest::newRow("garbage") << QByteArray("\x01\x02examined=yesterday\n") << QDateTime();
    }

    void markFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QDateTime, read);
        const ExaminedMark mark(m_dir->path());
        if (!content.isEmpty()) {
            QFile file(mark.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(mark.read().value_or(QDateTime()), read);
        const QDateTime written(QDate(2026, 12, 14), QTime(9, 0, 7));
        QVERIFY(mark.write(written));
        QCOMPARE(mark.read().value_or(QDateTime()), written);
    }

    // The window lists them without a sound, joins later misses to the list, and hands everything
    // back when "知道了" closes it.
    void windowListsAndHandsBack_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<int>("times");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QStringList>("shown");
        const QDateTime last = at(2026, 12, 11, 8, 30);
        QTest::newRow("one-off reminder")
            << makeRecord(kReminder, kOnce, "8:30:00", "2026-12-11", kNone, "/a.mp3", "交报告\n第二行") << 1 << last
            << QStringList{"12月11日 8:30", "闹钟提醒", "交报告…", "已错过"};
        QTest::newRow("daily reminder, three times")
            << makeRecord(kReminder, kDaily, "8:30:00", kNone, kNone, "/a.mp3", "喝水") << 3 << last
            << QStringList{"12月11日 8:30", "闹钟提醒", "喝水", "错过 3 次，最近一次 12月11日 8:30"};
        QTest::newRow("launch once, at seconds")
            << makeRecord(kLaunch, kOnce, "8:30:15", "2026-12-11", kNone, "/usr/bin/gedit", "") << 1 << last.addSecs(15)
            << QStringList{"12月11日 8:30:15", "定时打开", "/usr/bin/gedit", "未执行"};
        QTest::newRow("weekly shutdown, twice")
            << makeRecord(kShutdown, kWeekly, "8:30:00", kNone, "五", "", "30") << 2 << last
            << QStringList{"12月11日 8:30", "定时关机", "关闭计算机", "未执行，错过 2 次，最近一次 12月11日 8:30"};
        QTest::newRow("countdown")
            << makeRecord(kCountdown, kNone, "8:30:00", "2026-12-11", kNone, "/a.mp3", "面条好了") << 1 << last
            << QStringList{"12月11日 8:30", "倒计时", "面条好了", "已错过"};
    }

    void windowListsAndHandsBack()
    {
        QFETCH(PlanRecord, row);
        QFETCH(int, times);
        QFETCH(QDateTime, last);
        QFETCH(QStringList, shown);
        row.id = 7;
        MissedPlansWindow window;
        QSignalSpy acknowledged(&window, &MissedPlansWindow::acknowledged);
        const MissedPlan plan{row, *planKindFromText(row.kind), times, last};
        window.addPlans({plan});
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("悦时电脑闹钟：错过的计划"));
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("MissedList"));
        QVERIFY(list);
        QCOMPARE(list->topLevelItemCount(), 1);
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts << list->topLevelItem(0)->text(column);
        QCOMPARE(texts, shown);
        // Every column whole, the last one included.
        QTRY_VERIFY(list->header()->length() <= list->viewport()->width());

        // Found again later, before the window was closed: one line, the misses added up.
        window.addPlans({plan});
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(window.plans().first().times, 2 * times);

        auto* ok = window.findChild<QPushButton*>(QStringLiteral("MissedOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("知道了(&K)"));
        QVERIFY(!list->accessibleName().isEmpty());
        ok->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(acknowledged.size(), 1);
        QCOMPARE(acknowledged.first().first().value<QList<MissedPlan>>().size(), 1);
        QVERIFY(window.plans().isEmpty());
    }
};

QTEST_MAIN(TestMissedPlans)
#include "tst_missed_plans.moc"
