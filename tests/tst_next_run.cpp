/*
 * Tests when a plan runs next and how that is shown. Each describe row is checked two ways: the
 * text NextRun::describe gives must match the expected string, and its order key must equal the
 * epoch seconds of NextRun::nextMoment for the same inputs. Every work week comes from days(),
 * which rewrites config.ini in a temporary directory and merges a user holiday file onto the
 * shipped 2026 calendar. A seeded random test checks nextMoment against a second-by-second
 * firing-rule search. A table test stores rows in a fresh plan table and checks that firstPlanned
 * picks the earliest and that plannedText renders it.
 */
#include "holiday_calendar.h"
#include "next_run.h"
#include "plan_table.h"
#include "settings_file.h"
#include "test_support.h"
#include "time_texts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace PlanTexts;

// Lets PlanRecord travel through QTest data columns as a QVariant; without it
// addColumn<PlanRecord> and QFETCH of a row do not compile.
Q_DECLARE_METATYPE(PlanRecord)

// When a plan runs next, as the lists and the tray say it: the shipped 2026 calendar, a user's
// file over it, and the weekday boxes of config.ini.
class TestNextRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;

    // The file sits in the temporary directory, so it is removed when the test object is
    // destroyed.
    QString configPath() const { return QDir(m_data.path()).filePath(QStringLiteral("config.ini")); }

    // Monday to Friday plus what CONFIG adds; the shipped calendar with the user's lines over it.
    WorkWeek days(const QStringList& config = {}, const QByteArray& userFile = {}) const
    {
        // Starting from no file means keys written for an earlier data row, such as 星期六=1, cannot
        // leak into later rows.
        QFile::remove(configPath());
        SettingsFile settings(configPath());
        // The default week is written before the extra entries, so an entry like 星期六=1 replaces
        // the 0 written here, as the "Saturday ticked" row expects.
        for (const QString& name : TimeTexts::weekdayNames()) {
            const bool weekend = name == QStringLiteral("星期六") || name == QStringLiteral("星期日");
            settings.writeText(QStringLiteral("Workday"), name, weekend ? QStringLiteral("0") : QStringLiteral("1"));
        }
        // Each entry splits at its first '=': "法定节假日=0" gives key 法定节假日 and value 0. Because
        // section('=', 1) runs to the end, a value that contains '=' stays whole.
        for (const QString& entry : config)
            settings.writeText(QStringLiteral("Workday"), entry.section('=', 0, 0), entry.section('=', 1));
        HolidayCalendar calendar = HolidayCalendar::readFile(QStringLiteral(YUESHI_SHIPPED_CALENDAR));
        // The user's lines go over the shipped days, so "2026-12-21 休 年假" turns a shipped Monday
        // workday into a day off.
        calendar.merge(HolidayCalendar::parse(QString::fromUtf8(userFile)));
        return WorkWeek::read(settings, calendar);
    }

    static QDateTime at(int month, int day, int hour, int minute, int second = 0)
    {
        // The year is fixed at 2026 so that the shipped 2026 calendar applies; rows that run in
        // 2027 or 2028 reach those years from here.
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }

private slots:
    void describe_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QString>("text");

        const QString at830 = QStringLiteral("8:30:00");
        // One 工作日 row at 8:30 is shared by the calendar cases, so only now, config and user file
        // differ between them.
        const PlanRecord workday = makeRecord(kReminder, kWorkday, at830);
        // 2026-09-30 is a Wednesday, the eve of 国庆; 10-10, a Saturday, is worked.
        QTest::newRow("工作日 over 国庆") << workday << at(9, 30, 21, 30) << QStringList() << QByteArray()
                                         << "10月8日 周四 8:30";
        QTest::newRow("工作日 on the make-up Saturday") << workday << at(10, 9, 9, 0) << QStringList() << QByteArray()
                                                   << "明天 8:30（调休上班）";
        QTest::newRow("weekly 六 on the make-up Saturday")
            << makeRecord(kReminder, kWeekly, at830, kNone, "六") << at(10, 7, 9, 0) << QStringList() << QByteArray()
            << "10月10日 周六 8:30（调休上班）";
        // With 法定节假日=0 the shipped holidays are ignored, so Thursday 10-01 counts as a plain
        // weekday and the eve gives 明天.
        QTest::newRow("calendar not followed: 国庆 is a Thursday") << workday << at(9, 30, 21, 30)
                                                               << QStringList{"法定节假日=0"} << QByteArray()
                                                               << "明天 8:30";
        QTest::newRow("calendar not followed: no make-up day")
            << makeRecord(kReminder, kWeekly, at830, kNone, "六") << at(10, 7, 9, 0) << QStringList{"法定节假日=0"}
            << QByteArray() << "10月10日 周六 8:30";
        QTest::newRow("Saturday ticked") << workday << at(12, 18, 9, 0) << QStringList{"星期六=1"} << QByteArray()
                                         << "明天 8:30";
        QTest::newRow("the user's day off on a Monday") << workday << at(12, 18, 9, 0) << QStringList()
                                                       << QByteArray("2026-12-21 休 年假\n") << "12月22日 周二 8:30";
        QTest::newRow("the user's worked Saturday, tomorrow") << workday << at(12, 18, 9, 0) << QStringList()
                                                             << QByteArray("2026-12-19 班 加班\n") << "明天 8:30（调休上班）";
        QTest::newRow("into next year") << makeRecord(kReminder, kWeekly, at830, kNone, "一") << at(12, 31, 9, 0)
                                        << QStringList() << QByteArray() << "2027年1月4日 周一 8:30";
        // From 11-20 there is no November 31, so the monthly 31号 row lands on 12-31.
        QTest::newRow("31号 skips November") << makeRecord(kReminder, kMonthly, at830, "31号") << at(11, 20, 9, 0)
                                             << QStringList() << QByteArray() << "12月31日 周四 8:30";
        QTest::newRow("daily, later today") << makeRecord(kShutdown, kDaily, at830) << at(12, 14, 7, 0) << QStringList()
                                            << QByteArray() << "今天 8:30";
        // At exactly 8:30:00 today's moment no longer counts, so the next one is tomorrow.
        QTest::newRow("daily, at its second: tomorrow") << makeRecord(kShutdown, kDaily, at830) << at(12, 14, 8, 30)
                                                        << QStringList() << QByteArray() << "明天 8:30";
        QTest::newRow("seconds shown when not zero") << makeRecord(kLaunch, kDaily, "8:30:15") << at(12, 14, 7, 0)
                                                     << QStringList() << QByteArray() << "今天 8:30:15";
        QTest::newRow("weekly 日") << makeRecord(kReminder, kWeekly, "23:05:00", kNone, "日") << at(12, 14, 7, 0)
                                  << QStringList() << QByteArray() << "12月20日 周日 23:05";
        QTest::newRow("once ahead") << makeRecord(kReminder, kOnce, at830, "2026-12-16") << at(12, 14, 7, 0)
                                    << QStringList() << QByteArray() << "12月16日 周三 8:30";
        QTest::newRow("once two years ahead") << makeRecord(kReminder, kOnce, at830, "2028-6-1") << at(12, 14, 7, 0)
                                              << QStringList() << QByteArray() << "2028年6月1日 周四 8:30";
        QTest::newRow("once gone by") << makeRecord(kReminder, kOnce, at830, "2026-12-14") << at(12, 14, 9, 0)
                                      << QStringList() << QByteArray() << "已过期";
        QTest::newRow("once with an unreadable date") << makeRecord(kReminder, kOnce, at830, "明天") << at(12, 14, 7, 0)
                                                      << QStringList() << QByteArray() << "不会执行";
        QTest::newRow("weekly 无") << makeRecord(kReminder, kWeekly, at830, kNone, kNone) << at(12, 14, 7, 0)
                                   << QStringList() << QByteArray() << "不会执行";
        // The expected 不会执行 shows that a zero-padded hour is not read as a time at all.
        QTest::newRow("a zero-padded hour never rings") << makeRecord(kReminder, kDaily, "08:30:00") << at(12, 14, 7, 0)
                                                        << QStringList() << QByteArray() << "不会执行";
        // From 7:00 to 9:05 on the same day is 2 h 5 min; the next row adds three days to the same
        // span.
        QTest::newRow("countdown in 2 h 5 min") << makeRecord(kCountdown, kNone, "9:05:00", "2026-12-14")
                                                << at(12, 14, 7, 0) << QStringList() << QByteArray() << "还剩 2小时5分";
        QTest::newRow("countdown in 3 days") << makeRecord(kCountdown, kNone, "9:05:00", "2026-12-17") << at(12, 14, 7, 0)
                                             << QStringList() << QByteArray() << "还剩 3天2小时5分";
        // Under an hour the text shows minutes and seconds: 7:00:00 to 7:05:30 gives 5分30秒.
        QTest::newRow("countdown in the last hour") << makeRecord(kCountdown, kNone, "7:05:30", "2026-12-14")
                                                    << at(12, 14, 7, 0) << QStringList() << QByteArray()
                                                    << "还剩 5分30秒";
        QTest::newRow("countdown gone by") << makeRecord(kCountdown, kNone, "6:00:00", "2026-12-14") << at(12, 14, 7, 0)
                                           << QStringList() << QByteArray() << "已过期";
    }
    void describe()
    {
        QFETCH(PlanRecord, row);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, config);
        QFETCH(QByteArray, userFile);
        QFETCH(QString, text);
        // describe and nextMoment each get their own days() call. Because days() deletes and
        // rewrites config.ini from the same inputs, both work weeks match.
        const NextRun::Shown shown = NextRun::describe(row, now, days(config, userFile));
        QCOMPARE(shown.text, text);
        const std::optional<QDateTime> next = NextRun::nextMoment(row, now, days(config, userFile).test());
        // Lists sort by this key. A row with a next moment sorts by its epoch seconds, and rows
        // with none all share kNoOrder.
        QCOMPARE(shown.order, next ? next->toSecsSinceEpoch() : NextRun::kNoOrder);
    }

    // config.ini cannot be read: a 工作日 row cannot say, the others still can.
    void unknownWorkDays()
    {
        const QDateTime now = at(12, 14, 7, 0);
        // Passing std::nullopt as the work week makes a 工作日 row report kUnknown, while a daily
        // row, which needs no work days, still gives its time.
        QCOMPARE(NextRun::describe(makeRecord(kReminder, kWorkday, "8:30:00"), now, std::nullopt).text, NextRun::kUnknown);
        QCOMPARE(NextRun::describe(makeRecord(kReminder, kDaily, "8:30:00"), now, std::nullopt).text, QStringLiteral("今天 8:30"));
    }

    // 1,000 random rows, each asked at a random moment of a year: the next moment is the first
    // moment, looked for second by second of each day's time, at which the firing rule finds the
    // row due; none when it is not due within the look-ahead.
    void agreesWithTheFiringRule()
    {
        // A fixed seed makes the 1,000 cases the same on every run, so a failure can be repeated.
        QRandomGenerator random(29);
        // The user lines add worked and off days on both sides of the year end, so random rows
        // crossing into 2027 meet user overrides as well as shipped ones.
        const WorkdayTest isWorkday =
            days({}, "2026-12-26 班 加班\n2026-12-28 休 年假\n2027-01-04 休 年假\n2027-02-06 班 调休\n").test();
        for (int n = 0; n < 1000; ++n) {
            const auto [row, now] = randomPlan(random, 500);
            // A one-off's date however far; other rows up to the look-ahead.
            const bool oneOff = row.kind == kCountdown || row.period == kOnce;
            // One-off rows are searched up to 600 days because their date may be far. Other rows
            // stop at kLookAheadDays, so a row not due within it must also get no moment from
            // nextMoment.
            const std::optional<QDateTime> expected =
                firstDueByFiring(row, now, isWorkday, oneOff ? 600 : NextRun::kLookAheadDays);
            const std::optional<QDateTime> found = NextRun::nextMoment(row, now, isWorkday);
            // The message lists the row's fields and the moment, enough to rebuild a failing case.
            QVERIFY2(found == expected, qPrintable(QStringLiteral("%1 %2 %3 %4 %5 at %6")
                                                       .arg(row.kind, row.period, row.date, row.weekday, row.time,
                                                            now.toString(Qt::ISODate))));
        }
    }

    // The first plan of some kinds over a table, day by day, is the earliest of the rows' own
    // next moments.
    void firstPlannedIsTheEarliest_data()
    {
        QTest::addColumn<QList<PlanRecord>>("rows");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text"); // empty: nothing planned

        const QDateTime eve = at(9, 30, 21, 30);
        QTest::newRow("工作日 over 国庆") << QList<PlanRecord>{makeRecord(kReminder, kWorkday, "8:30:00", kNone, kNone, "", "起床")}
                                         << QStringList{kReminder} << eve << "下一个计划：10月8日 周四 8:30 起床";
        // The shutdown at 23:00 tonight comes before tomorrow's 8:30 reminder, so it is the first
        // plan.
        QTest::newRow("a shutdown first")
            << QList<PlanRecord>{makeRecord(kReminder, kDaily, "8:30:00", kNone, kNone, "", "起床"),
                                 makeRecord(kShutdown, kOnce, "23:00:00", "2026-9-30", kNone, kNone, "60")}
            << QStringList{kReminder, kShutdown} << eve << "下一个计划：今天 23:00 定时关机";
        // The same two rows with only reminders asked for: the shutdown is passed over and the
        // reminder comes first.
        QTest::newRow("shutdowns not asked for")
            << QList<PlanRecord>{makeRecord(kReminder, kDaily, "8:30:00", kNone, kNone, "", "起床"),
                                 makeRecord(kShutdown, kOnce, "23:00:00", "2026-9-30", kNone, kNone, "60")}
            << QStringList{kReminder} << eve << "下一个计划：明天 8:30 起床";
        QTest::newRow("a launch names its file")
            << QList<PlanRecord>{makeRecord(kLaunch, kWeekly, "9:00:00", kNone, "五", "/home/u/周报.odt", kNone)}
            << QStringList{kLaunch} << eve << "下一个计划：10月2日 周五 9:00 打开 周报.odt";
        QTest::newRow("a countdown without text")
            << QList<PlanRecord>{makeRecord(kCountdown, kNone, "22:00:00", "2026-9-30", kNone, "", "")}
            << QStringList{kCountdown} << eve << "下一个计划：今天 22:00 倒计时";
        QTest::newRow("31号 half a year on")
            << QList<PlanRecord>{makeRecord(kReminder, kMonthly, "8:00:00", "31号", kNone, "", "月底")}
            << QStringList{kReminder} << at(11, 20, 9, 0) << "下一个计划：12月31日 周四 8:00 月底";
        // A weekly row with no weekday has no moment, so firstPlanned returns nothing and the
        // expected text is empty.
        QTest::newRow("nothing ahead") << QList<PlanRecord>{makeRecord(kReminder, kWeekly, "8:00:00", kNone, kNone)}
                                       << QStringList{kReminder} << eve << "";
    }
    void firstPlannedIsTheEarliest()
    {
        QFETCH(QList<PlanRecord>, rows);
        QFETCH(QStringList, kinds);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        const QString path = QDir(m_data.path()).filePath(QStringLiteral("data.tdb"));
        // The table file is deleted and recreated for each data row, so rows appended for an
        // earlier case do not remain.
        QFile::remove(path);
        createPlanTableFile(path);
        PlanTable table(path);
        for (const PlanRecord& row : rows)
            table.append(row);
        const WorkWeek rule = days();
        // firstPlanned takes only the work-day test, while plannedText below takes the whole
        // WorkWeek.
        const auto planned = NextRun::firstPlanned(table, now, rule.test(), kinds, NextRun::kLookAheadDays);
        QCOMPARE(planned.has_value(), !text.isEmpty());
        if (planned)
            QCOMPARE(NextRun::plannedText(*table.find(planned->row.id), planned->moment, now, rule), text);
    }
};

// Runs the tests under a QCoreApplication with no GUI. The moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNextRun)
#include "tst_next_run.moc"
