/*
 * Tests the configuration program's logic that needs no widgets. Each test works on a fresh plan
 * table in a temporary folder, and all of them use one fixed "now". The largest part covers
 * loadPlanLists: how it sorts rows into per-kind lists, which countdown rows it drops or deletes
 * around "now", and when the lists must be rebuilt. Smaller tests cover the countdown tick and the
 * span arithmetic, period fields, typed times, folder paths, the days-used count and its texts,
 * uptime and removal by kind.
 */
#include "countdown_span.h"
#include "holiday_calendar.h"
#include "plan_lists.h"
#include "plan_periods.h"
#include "plan_table.h"
#include "settings_file.h"
#include "test_support.h"
#include "time_texts.h"
#include "uptime.h"
#include "usage_texts.h"

#include <QTemporaryDir>
#include <QTest>

using namespace PlanTexts;

// These declarations let the QTest data columns below hold PlanPeriod and PeriodFields values;
// addColumn and QFETCH need a registered metatype.
Q_DECLARE_METATYPE(PlanPeriod)
Q_DECLARE_METATYPE(PeriodFields)

// The widget-free logic of the configuration program.
class TestConfigLogic : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Sunday 2011-4-3 at 8:00:00.400. The extra 400 ms lets tests check truncation: a plan at
    // 8:01:00 is 59.6 s away and is listed as 59.
    const QDateTime m_now{QDate(2011, 4, 3), QTime(8, 0, 0, 400)};

    // The table lives inside m_dir, so it is removed together with the temporary folder when the
    // test object ends.
    QString tablePath() const { return m_dir.filePath(QStringLiteral("data.tdb")); }
    // The weekday boxes of a fresh config.ini, no holiday calendar.
    WorkWeek days() const
    {
        // init removes config.ini before each test, so this reads the weekday boxes from a
        // settings file with no values written, and passes an empty holiday calendar.
        return WorkWeek::read(SettingsFile(m_dir.filePath(QStringLiteral("config.ini"))), HolidayCalendar());
    }
    // Gives the local date-time in 2011 as epoch seconds, the value expected as each ListedPlan's
    // third member. For example, order(4, 6, 7, 0) is Wednesday 7:00, the next run of a weekly 三
    // alarm after Sunday's now.
    static qint64 order(int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(2011, month, day), QTime(hour, minute)).toSecsSinceEpoch();
    }

private slots:
    // init runs before every test function and every data row, so no row sees plans or settings
    // written by an earlier one. QFile::remove on an absent file just returns false.
    void init()
    {
        QFile::remove(tablePath());
        QFile::remove(m_dir.filePath(QStringLiteral("config.ini")));
        createPlanTableFile(tablePath());
    }

    // Appends one row of each kind plus a foreign one, then checks each list's columns, sort
    // value, refresh moment, total and counter lines.
    void listsSortRowsByKindWithTheirColumns()
    {
        PlanTable table(tablePath());
        // append returns the row id; each ListedPlan carries it so that later edits and deletions
        // can find their row.
        const qint64 alarm = table.append(makeRecord(kReminder, kWeekly, "7:00:00", kNone, "三", "/m/a.mp3", "起床"));
        const qint64 shutdown = table.append(makeRecord(kShutdown, kOnce, "23:00:00", "2011-4-3", kNone, kNone, "30"));
        const qint64 launch = table.append(makeRecord(kLaunch, kMonthly, "9:00:00", "15号", kNone, "/bin/true", kNone));
        // The kind 闹铃 is none of the four, so the row goes into no list and no count, yet it is
        // left in the table.
        table.append(makeRecord(QStringLiteral("闹铃"), kDaily, "9:00:00")); // no kind of ours
        const qint64 countdown = table.append(makeRecord(kCountdown, kNone, "8:01:00", "2011-4-3", kNone, "/m/c.wma", "收菜"));

        const PlanLists lists = loadPlanLists(table, m_now, days());
        // 下次执行 after the time; now is Sunday 2011-4-3 8:00:00.4.
        QCOMPARE(lists.alarms, (QList<ListedPlan>{{alarm,
                                                   {kWeekly, "起床", kNone, "三", "7:00:00", "4月6日 周三 7:00", "/m/a.mp3"},
                                                   order(4, 6, 7, 0)}}));
        // The one-off shutdown is due later today, so its next-run text is 今天 23:00 rather than a
        // dated one.
        QCOMPARE(lists.shutdowns,
                 (QList<ListedPlan>{{shutdown, {kOnce, "30", "2011-4-3", kNone, "23:00:00", "今天 23:00"}, order(4, 3, 23, 0)}}));
        QCOMPARE(lists.launches, (QList<ListedPlan>{{launch,
                                                     {kMonthly, kNone, "15号", kNone, "9:00:00", "4月15日 周五 9:00", "/bin/true"},
                                                     order(4, 15, 9, 0)}}));
        // 59.6 s to go: whole seconds, truncated.
        QCOMPARE(lists.countdowns, (QList<ListedPlan>{{countdown, {"收菜", "2011-4-3", "8:01:00", "还剩 59秒", "59", "/m/c.wma"},
                                                       order(4, 3, 8, 1)}}));
        // Countdowns tick on their own: the lists change next at the shutdown, before midnight.
        QCOMPARE(lists.refreshAt, QDateTime(QDate(2011, 4, 3), QTime(23, 0)));
        // total counts only listed plans: four, not the five rows in the table.
        QCOMPARE(lists.total(), 4);
        QCOMPARE(table.rowCount(), 5); // the foreign row stays
        // The first counter line gives the total; each of the others gives one kind in the fixed
        // order alarm, shutdown, launch, countdown.
        QCOMPARE(counterTexts(lists), (QStringList{"共有4个任务正在进行", "其中有1个是闹钟任务", "1个是定时关机任务",
                                                   "1个是定时打开任务", "1个是倒计时提醒任务"}));
    }

    // listed means the countdown appears in the list; kept means its row is still in the table
    // after loading; remaining is column 4 when it is listed.
    void countdownsAroundTheirMoment_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("remaining");
        // Now is 8:00:00.4; the agent catches up to 300 s, so the row stays that long.
        QTest::newRow("this second, now later: left to the agent") << "2011-4-3" << "8:00:00" << false << true << "";
        // 7:55:01 is 299.4 s past, within the 300 s catch-up window. 7:55:00 on the next row is
        // 300.4 s past, so the load deletes it.
        QTest::newRow("300 s past: left to the agent") << "2011-4-3" << "7:55:01" << false << true << "";
        QTest::newRow("beyond the catch-up: deleted") << "2011-4-3" << "7:55:00" << false << false << "";
        QTest::newRow("yesterday: deleted") << "2011-4-2" << "8:00:00" << false << false << "";
        // Tomorrow's 8:00:00 is 86399.6 s away, truncated to 86399.
        QTest::newRow("tomorrow") << "2011-4-4" << "8:00:00" << true << true << "86399";
        // When the date or time can't be read, the row is neither deleted nor counted down: it is
        // listed with "?" as its remaining time.
        QTest::newRow("unreadable date: kept") << "4/3/2011" << "8:00:00" << true << true << "?";
        QTest::newRow("unreadable time: kept") << "2011-4-3" << "上午 8:00" << true << true << "?";
    }

    // Appending the alarm after the countdown checks that deleting a row while loading does not
    // skip the row that follows it.
    void countdownsAroundTheirMoment()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, listed);
        QFETCH(bool, kept);
        QFETCH(QString, remaining);
        PlanTable table(tablePath());
        table.append(makeRecord(kCountdown, kNone, time, date));
        const qint64 alarm = table.append(makeRecord(kReminder, kDaily, "7:00:00"));

        const PlanLists lists = loadPlanLists(table, m_now, days());
        QCOMPARE(lists.countdowns.size(), listed ? 1 : 0);
        if (listed)
            QCOMPARE(lists.countdowns.first().columns.at(4), remaining);
        // Two rows remain when the countdown is kept; only the alarm remains when it was deleted.
        QCOMPARE(table.rowCount(), kept ? 2 : 1);
        // The row after a deleted one is still listed.
        QCOMPARE(lists.alarms.size(), 1);
        QCOMPARE(lists.alarms.first().id, alarm);
    }

    // Exactly at its moment a countdown is still listed, with 0. This is unlike the 8:00:00 row
    // above, which is 0.4 s past and is dropped.
    void countdownExactlyNowIsListedWithZero()
    {
        PlanTable table(tablePath());
        table.append(makeRecord(kCountdown, kNone, "8:00:00", "2011-4-3"));
        const PlanLists lists = loadPlanLists(table, QDateTime(QDate(2011, 4, 3), QTime(8, 0)), days());
        QCOMPARE(lists.countdowns.first().columns.at(4), QStringLiteral("0"));
    }

    // Each tick lowers every numeric entry by one and leaves "?" alone. The first entry that falls
    // below zero asks for a reload, and the entries after it are not changed: 7, 0, 9 becomes 6,
    // -1, 9.
    void monitorTick_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("reload");
        QTest::newRow("empty") << QStringList{} << QStringList{} << false;
        QTest::newRow("counts down") << QStringList{"5", "86399"} << QStringList{"4", "86398"} << false;
        QTest::newRow("unknown stays") << QStringList{"?", "3"} << QStringList{"?", "2"} << false;
        QTest::newRow("first run out ends the tick") << QStringList{"7", "0", "9"} << QStringList{"6", "-1", "9"} << true;
    }

    void monitorTick()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, reload);
        const CountdownTick tick = tickCountdowns(before);
        QCOMPARE(tick.remaining, after);
        QCOMPARE(tick.reloadNeeded, reload);
    }

    // The boxes are days, hours, minutes and seconds, and the total must fit a signed 32-bit
    // count. 24855 days are 2147472000 s, just under 2147483647; 24856 days are 2147558400 s,
    // which is over it.
    void countdownSpan_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<qint64>("seconds"); // -1: out of range, -2: not a number
        QTest::addColumn<QString>("badText");
        QTest::newRow("zero") << QStringList{"0", "0", "0", "0"} << qint64(0) << "";
        // 86400 + 3600 + 60 + 1 = 90061.
        QTest::newRow("one of each") << QStringList{"1", "1", "1", "1"} << qint64(90061) << "";
        // Each box may carry a sign: -2 h + 30 min = -7200 + 1800 = -5400 s.
        QTest::newRow("signed, negative overall") << QStringList{"0", "-2", "+30", "0"} << qint64(-5400) << "";
        QTest::newRow("24855 days still fit") << QStringList{"24855", "0", "0", "0"} << qint64(2147472000) << "";
        QTest::newRow("24856 days do not") << QStringList{"24856", "0", "0", "0"} << qint64(-1) << "";
        // 2000000000 is a valid number, but times 60 it leaves the 32-bit range, so the result is
        // out of range rather than not a number.
        QTest::newRow("many minutes do not") << QStringList{"0", "0", "2000000000", "0"} << qint64(-1) << "";
        QTest::newRow("far below zero") << QStringList{"-30000", "0", "0", "0"} << qint64(-1) << "";
        QTest::newRow("letters") << QStringList{"1", "abc", "0", "0"} << qint64(-2) << "abc";
        // A box that doesn't read as a 32-bit number counts as not a number, and the text it held
        // is reported.
        QTest::newRow("beyond 32 bits in one box") << QStringList{"0", "0", "0", "9999999999"} << qint64(-2)
                                                   << "9999999999";
    }

    void countdownSpan()
    {
        QFETCH(QStringList, boxes);
        QFETCH(qint64, seconds);
        QFETCH(QString, badText);
        // compute returns a variant of Seconds, OutOfRange or NotANumber. The test checks which
        // one it holds, then its value.
        const auto result = CountdownSpan::compute(boxes[0], boxes[1], boxes[2], boxes[3]);
        if (seconds == -1) {
            QVERIFY(std::holds_alternative<CountdownSpan::OutOfRange>(result));
        } else if (seconds == -2) {
            QVERIFY(std::holds_alternative<CountdownSpan::NotANumber>(result));
            QCOMPARE(std::get<CountdownSpan::NotANumber>(result).text, badText);
        } else {
            QVERIFY(std::holds_alternative<CountdownSpan::Seconds>(result));
            QCOMPARE(std::get<CountdownSpan::Seconds>(result).value, seconds);
        }
    }

    // periodFields keeps only the inputs that a period uses and puts kNone in the rest. The
    // monthly day stays as typed, without 号.
    void periodFieldsFollowThePeriod_data()
    {
        QTest::addColumn<PlanPeriod>("period");
        QTest::addColumn<PeriodFields>("fields");
        QTest::newRow("仅一次") << PlanPeriod::Once << PeriodFields{kOnce, kNone, "2011-4-3"};
        QTest::newRow("每天") << PlanPeriod::Daily << PeriodFields{kDaily, kNone, kNone};
        QTest::newRow("每周") << PlanPeriod::Weekly << PeriodFields{kWeekly, "三", kNone};
        QTest::newRow("工作日") << PlanPeriod::Workday << PeriodFields{kWorkday, kNone, kNone};
        QTest::newRow("每月, typed without 号") << PlanPeriod::Monthly << PeriodFields{kMonthly, kNone, "15"};
    }

    void periodFieldsFollowThePeriod()
    {
        QFETCH(PlanPeriod, period);
        QFETCH(PeriodFields, fields);
        QCOMPARE(periodFields(period, "2011-4-3", "三", "15"), fields);
        // periodFromWord must map each stored period word back to the same PlanPeriod.
        QCOMPARE(periodFromWord(fields.period), period);
    }

    // What a time field takes as a whole time, typed or pasted.
    void typedTimeIsReadWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time"); // invalid: not a whole time
        QTest::newRow("H:mm:ss") << "8:05:09" << QTime(8, 5, 9);
        QTest::newRow("HH:mm:ss") << "08:05:09" << QTime(8, 5, 9);
        // H:mm is read as a full minute, with seconds 0.
        QTest::newRow("H:mm, the full minute") << "18:30" << QTime(18, 30, 0);
        QTest::newRow("spaces and a line break around") << " 8:30:00\n" << QTime(8, 30, 0);
        // Full-width digits and colons are read like ASCII ones.
        QTest::newRow("full-width digits and colons") << "０８：３０：１５" << QTime(8, 30, 15);
        QTest::newRow("last second of the day") << "23:59:59" << QTime(23, 59, 59);
        // Hour 24, minute 60, one-digit minutes, a lone hour, colon-free digits, trailing words
        // and empty text are all rejected.
        QTest::newRow("hour 24") << "24:00:00" << QTime();
        QTest::newRow("minute 60") << "8:60" << QTime();
        QTest::newRow("one-digit minutes") << "8:5:00" << QTime();
        QTest::newRow("hour alone") << "8" << QTime();
        QTest::newRow("digits without colons") << "083000" << QTime();
        QTest::newRow("a word after") << "8:30 上午" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }

    void typedTimeIsReadWhole()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        // parseTypedTime returns an optional; an invalid QTime in the data stands for nullopt.
        QCOMPARE(TimeTexts::parseTypedTime(text), time.isValid() ? std::optional(time) : std::nullopt);
    }

    // folderPart keeps the trailing separator: "/" for a file at the root, and empty text when the
    // path has no separator.
    void folderPartKeepsTheSeparator_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "/home/用户/音乐/歌.mp3" << "/home/用户/音乐/";
        QTest::newRow("root") << "/a.mp3" << "/";
        QTest::newRow("no folder") << "a.mp3" << "";
        QTest::newRow("empty") << "" << "";
    }

    void folderPartKeepsTheSeparator()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(folderPart(path), folder);
    }

    void daysUsed_data()
    {
        QTest::addColumn<QString>("stored"); // "-": key absent
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("afterwards");
        // With HaveUsed absent or empty, the day before now (2011-4-2) is stored and the count is
        // 1.
        QTest::newRow("first start") << "-" << qint64(1) << "2011-4-2";
        QTest::newRow("empty value") << "" << qint64(1) << "2011-4-2";
        // From 2011-3-24 to 2011-4-3 is 10 days. The slash form is read the same way and stored
        // back unchanged.
        QTest::newRow("ten days") << "2011-3-24" << qint64(10) << "2011-3-24";
        QTest::newRow("carried over from Windows") << "2011/3/24" << qint64(10) << "2011/3/24";
        // A stored date after now still gives a positive count and is left as stored.
        QTest::newRow("clock set back") << "2011-4-6" << qint64(2) << "2011-4-6";
        // An unreadable value gives 0 and is kept.
        QTest::newRow("unreadable: now") << "昨天" << qint64(0) << "昨天";
    }

    void daysUsed()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, days);
        QFETCH(QString, afterwards);
        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        // The "-" rows leave the key unwritten, which is not the same as an empty value.
        if (stored != QStringLiteral("-"))
            settings.writeText(QStringLiteral("config"), QStringLiteral("HaveUsed"), stored);
        QCOMPARE(UsageTexts::daysUsed(settings, m_now), days);
        QCOMPARE(settings.readText(QStringLiteral("config"), QStringLiteral("HaveUsed"), QString()), afterwards);
    }

    void panelAndStatusTexts()
    {
        // Month and day are padded to two digits.
        QCOMPARE(UsageTexts::todayText(QDate(2011, 4, 3)), QStringLiteral("今天是：2011年04月03日 星期日"));
        // 3 h 7 min 59 s shows as 3小时7分; the seconds are dropped, not rounded.
        QCOMPARE(UsageTexts::statusText(QTime(19, 45, 8), 3 * 3600 + 7 * 60 + 59),
                 QStringLiteral("19:45:08         开机运行了：3小时7分"));
        // 60 days: beyond the 49.7 days a 32-bit millisecond count could hold.
        QCOMPARE(UsageTexts::statusText(QTime(0, 0, 1), qint64(60) * 86400),
                 QStringLiteral("00:00:01         开机运行了：1440小时0分"));
    }

    void uptimeComesFromTheBootClock()
    {
        timespec boot{};
        // CLOCK_BOOTTIME is read first, so uptimeSeconds must be at least that value. The 60 s
        // allowance covers the time between the two reads.
        QCOMPARE(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
        const qint64 seconds = uptimeSeconds();
        QVERIFY(seconds >= boot.tv_sec);
        QVERIFY(seconds <= boot.tv_sec + 60);
    }

    void removeKindTakesOnlyThatKind()
    {
        PlanTable table(tablePath());
        for (const QString& kind : {kReminder, kShutdown, kShutdown, kLaunch, kCountdown})
            table.append(makeRecord(kind, kDaily, "9:00:00"));
        // removeKind returns how many rows it removed: 2 the first time, then 0 once none of that
        // kind are left.
        QCOMPARE(table.removeKind(kShutdown), 2);
        QCOMPARE(table.removeKind(kShutdown), 0);
        QCOMPARE(table.kindsPresent(), (QSet<QString>{kReminder, kLaunch, kCountdown}));
    }
};

// QTEST_GUILESS_MAIN runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestConfigLogic)
#include "tst_config_logic.moc"
