/*
 * Checks PlanCalendar in both directions. exportRows turns plan rows into iCalendar text, which
 * libical must parse back without errors, and parseIcs or readFile turns events into reminder rows
 * or refusals with reasons. Every import runs against setupAt, which pairs a WorkWeek holding the
 * shipped holiday calendar with a default sound path and a fixed now, so next-occurrence dates and
 * holiday exceptions come out the same on every run. ics() wraps event bodies into a calendar,
 * Parsed owns a libical tree, and datesOf pulls EXDATE or RDATE dates from it. The cases cover
 * round trips, work-day exceptions, rule-to-period mapping, refusals and limits on hostile or
 * oversized input.
 */
#include "plan_calendar.h"
#include "time_texts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <libical/ical.h>

using namespace PlanTexts;
using PlanCalendar::Refused;

namespace {

using Boxes = std::array<bool, 7>; // 星期一 first

// Wednesday evening before 国庆.
const QDateTime kNow(QDate(2026, 9, 30), QTime(21, 30));

// The holiday file's path comes from the build through YUESHI_SHIPPED_CALENDAR; the other WorkWeek
// fields keep their defaults.
WorkWeek shippedWeek()
{
    WorkWeek week;
    week.calendar = HolidayCalendar::readFile(QStringLiteral(YUESHI_SHIPPED_CALENDAR));
    return week;
}

// Members are in order: week, the sound path, then now. importMapping expects each row imported
// from its events, which carry no path, to get exactly this sound path.
PlanCalendar::ImportSetup setupAt(const QDateTime& now,
                                  const WorkWeek& week = shippedWeek())
{
    return {week, QStringLiteral("sound/爱的纪念.mp3"), now};
}

// Lines end in CRLF, and events get UIDs 1, 2, 3… in order. Each body is pasted between
// BEGIN:VEVENT and END:VEVENT unchanged, so a body may close its event and open other components,
// as the VTIMEZONE case does.
QByteArray ics(const QList<QByteArray>& events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//plans//CN\r\n";
    int uid = 0;
    for (const QByteArray& event : events)
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(++uid) + "\r\n" + event +
                "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Frees the libical tree when the test leaves scope, so an early return from a failed check does
// not leak it.
struct Parsed
{
    icalcomponent* root;
    explicit Parsed(const QByteArray& text) : root(icalparser_parse_string(text.constData())) {}
    ~Parsed() { icalcomponent_free(root); }
};

// Dates of one kind of property in every event of the file.
QList<QDate> datesOf(const QByteArray& text, icalproperty_kind kind)
{
    // Only EXDATE or RDATE make sense as kind: EXDATE is read as an exdate, and any other kind as
    // the time part of an rdate. The time of day is dropped, only the date is kept.
    Parsed parsed(text);
    QList<QDate> dates;
    for (icalcomponent* event =
             icalcomponent_get_first_component(parsed.root, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(parsed.root, ICAL_VEVENT_COMPONENT)) {
        for (icalproperty* property = icalcomponent_get_first_property(event, kind); property;
             property = icalcomponent_get_next_property(event, kind)) {
            const icaltimetype time = kind == ICAL_EXDATE_PROPERTY
                                          ? icalproperty_get_exdate(property)
                                          : icalproperty_get_rdate(property).time;
            dates << QDate(time.year, time.month, time.day);
        }
    }
    return dates;
}

// Parameters come in a handier order than the PlanRecord fields, which are id, kind, weekday,
// date, time, path, content and period. The id is 0, which lets round-tripped rows compare equal.
PlanRecord reminder(const QString& period, const QString& weekday, const QString& date,
                    const QString& time, const QString& content = QStringLiteral("起床"),
                    const QString& path = QStringLiteral("sound/爱的纪念.mp3"))
{
    return {0, kReminder, weekday, date, time, path, content, period};
}

} // namespace

class PlanCalendarTest : public QObject
{
    Q_OBJECT

  private slots:
    void roundTrip_data();
    void roundTrip();
    void workdayExceptions();
    void skipsShutdownsAndLaunches();
    void workdaysOfOtherBoxes();
    void importMapping_data();
    void importMapping();
    void hostileFiles_data();
    void hostileFiles();
    void tooLargeFile();
    void manyEvents();
    void backgroundRead();
};

// Each row is a list of plans to export and the week boxes, Monday first, that both export and
// import use.
void PlanCalendarTest::roundTrip_data()
{
    QTest::addColumn<QList<PlanRecord>>("rows");
    QTest::addColumn<Boxes>("boxes");
    const Boxes mondayToFriday{true, true, true, true, true, false, false};

    QTest::newRow("每天") << QList{reminder(kDaily, kNone, kNone, QStringLiteral("8:30:00"))}
                          << mondayToFriday;
    QList<PlanRecord> weekly;
    // One weekly plan per weekday, each with its own content, so a day mixed up in either
    // direction changes some row.
    for (const QString& day : TimeTexts::weekdayChars())
        weekly << reminder(kWeekly, day, kNone, QStringLiteral("7:05:09"),
                           QStringLiteral("周") + day);
    QTest::newRow("每周每一天") << weekly << mondayToFriday;
    // Covers the month-day extremes, 1号 and 31号, with times at the day's first and last second.
    QTest::newRow("每月")
        << QList{reminder(kMonthly, kNone, QStringLiteral("1号"), QStringLiteral("0:00:00")),
                 reminder(kMonthly, kNone, QStringLiteral("15号"), QStringLiteral("12:00:00")),
                 reminder(kMonthly, kNone, QStringLiteral("31号"), QStringLiteral("23:59:59"))}
        << mondayToFriday;
    QTest::newRow("工作日") << QList{reminder(kWorkday, kNone, kNone, QStringLiteral("8:30:00"))}
                            << mondayToFriday;
    QTest::newRow("工作日含周六") << QList{reminder(kWorkday, kNone, kNone,
                                                    QStringLiteral("8:30:00"))}
                                  << Boxes{true, true, true, true, true, true, false};
    // With no box ticked, a 工作日 plan must still come back as 工作日.
    QTest::newRow("工作日不勾星期")
        << QList{reminder(kWorkday, kNone, kNone, QStringLiteral("8:30:00"))} << Boxes{};
    QTest::newRow("一次") << QList{reminder(kOnce, kNone, QStringLiteral("2026-10-8"),
                                            QStringLiteral("8:30:00"))}
                          << mondayToFriday;
    // A countdown with a .wma path and a five-second time.
    QTest::newRow("倒计时") << QList{PlanRecord{0, kCountdown, kNone, QStringLiteral("2026-10-1"),
                                                QStringLiteral("0:00:05"),
                                                QStringLiteral("sound/爱的纪念.wma"),
                                                QStringLiteral("收菜了"), kNone}}
                            << mondayToFriday;
    // An empty path must come back empty, not filled with the default sound from the setup.
    QTest::newRow("没有音乐") << QList{reminder(kDaily, kNone, kNone, QStringLiteral("8:30:00"),
                                                QStringLiteral("喝水"), QString()),
                                       PlanRecord{0, kCountdown, kNone,
                                                  QStringLiteral("2026-12-31"),
                                                  QStringLiteral("23:00:00"), QString(),
                                                  QStringLiteral("跨年"), kNone}}
                              << mondayToFriday;
    // Both comma forms, both semicolon forms, a newline, a backslash, a tab and a quote. These are
    // the characters iCalendar text must escape, and they appear in the content and the path.
    QTest::newRow("文字中的逗号分号换行")
        << QList{reminder(kOnce, kNone, QStringLiteral("2027-1-1"), QStringLiteral("9:00:00"),
                          QStringLiteral("开会，带上资料;记得,打印；\n第二行：\\反斜杠\t\"引号\""),
                          QStringLiteral("/home/用户/音乐/a,b;c\\d.mp3"))}
        << mondayToFriday;
    QTest::newRow("全部种类")
        << QList{reminder(kWeekly, QStringLiteral("六"), kNone, QStringLiteral("10:00:00")),
                 reminder(kWorkday, kNone, kNone, QStringLiteral("18:00:00")),
                 reminder(kMonthly, kNone, QStringLiteral("31号"), QStringLiteral("8:00:00")),
                 PlanRecord{0, kCountdown, kNone, QStringLiteral("2026-10-1"),
                            QStringLiteral("9:00:00"), QStringLiteral("a.mp3"),
                            QStringLiteral("到点"), kNone}}
        << mondayToFriday;
}

// The same week is used for export and import, so the boxes decide 工作日 the same way in both
// directions.
void PlanCalendarTest::roundTrip()
{
    QFETCH(QList<PlanRecord>, rows);
    QFETCH(Boxes, boxes);
    WorkWeek week = shippedWeek();
    week.boxes = boxes;
    // Exports at kNow, Wednesday 2026-09-30 21:30.
    const PlanCalendar::Export exported = PlanCalendar::exportRows(rows, week, kNow);
    QCOMPARE(exported.written, rows.size());
    QCOMPARE(exported.skipped, 0);
    QVERIFY(exported.message().startsWith(QStringLiteral("已导出 %1 个计划。").arg(rows.size())));

    // libical reads it back without complaint.
    Parsed parsed(exported.ics);
    // libical must see a single calendar with no error properties and one event per row. Each
    // event needs a display alarm, a DTSTAMP and a UID.
    QVERIFY(parsed.root);
    QCOMPARE(icalcomponent_isa(parsed.root), ICAL_VCALENDAR_COMPONENT);
    QCOMPARE(icalcomponent_count_errors(parsed.root), 0);
    QCOMPARE(icalcomponent_count_components(parsed.root, ICAL_VEVENT_COMPONENT), int(rows.size()));
    for (icalcomponent* event =
             icalcomponent_get_first_component(parsed.root, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(parsed.root, ICAL_VEVENT_COMPONENT)) {
        icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
        QVERIFY(alarm);
        QCOMPARE(
            icalproperty_get_action(icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)),
            ICAL_ACTION_DISPLAY);
        QVERIFY(icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY));
        QVERIFY(icalcomponent_get_first_property(event, ICAL_UID_PROPERTY));
    }

    // Re-importing must give back exactly the rows exported, with no event refused.
    const PlanCalendar::Result imported = PlanCalendar::parseIcs(exported.ics, setupAt(kNow, week));
    QVERIFY(imported.problem.isEmpty());
    QCOMPARE(imported.refused, QList<Refused>());
    QCOMPARE(imported.rows, rows);
}

void PlanCalendarTest::workdayExceptions()
{
    // Exporting on 2025-12-31 puts the first due moment in 2026, so holidays of both years are
    // written.
    const PlanCalendar::Export exported =
        PlanCalendar::exportRows({reminder(kWorkday, kNone, kNone, QStringLiteral("8:30:00"))},
                                 shippedWeek(), QDateTime(QDate(2025, 12, 31), QTime(21, 30)));
    // Both years are listed, and the message names the same 2025—2026 range.
    QCOMPARE(exported.holidayYears, (QList<int>{2025, 2026}));
    QVERIFY2(exported.message().contains(QStringLiteral("节假日和调休按 2025—2026 年的安排写入")),
             qPrintable(exported.message()));
    QVERIFY(exported.ics.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
    // The first due moment: 元旦 takes 1 and 2 January, Sunday the 4th is worked.
    QVERIFY(exported.ics.contains("DTSTART:20260104T083000"));

    QList<QDate> october;
    const QList<QDate> exdates = datesOf(exported.ics, ICAL_EXDATE_PROPERTY);
    for (QDate day : exdates) {
        // QDate numbers Monday as 1, so every EXDATE must fall on Monday to Friday: only weekday
        // occurrences of the rule need removing.
        QVERIFY2(day.dayOfWeek() <= 5, qPrintable(day.toString()));
        if (day.year() == 2026 && day.month() == 10)
            october << day;
    }
    QCOMPARE(october, (QList<QDate>{QDate(2026, 10, 1), QDate(2026, 10, 2), QDate(2026, 10, 5),
                                    QDate(2026, 10, 6), QDate(2026, 10, 7)}));
    // Spot checks outside October show that the exceptions span the whole year.
    QVERIFY(exdates.contains(QDate(2026, 2, 16)) && exdates.contains(QDate(2026, 6, 19)));
    // The RDATEs are the worked weekend days, for example Sunday 2026-01-04 and Saturday
    // 2026-10-10.
    QCOMPARE(datesOf(exported.ics, ICAL_RDATE_PROPERTY),
             (QList<QDate>{QDate(2026, 1, 4), QDate(2026, 2, 14), QDate(2026, 2, 28),
                           QDate(2026, 5, 9), QDate(2026, 9, 20), QDate(2026, 10, 10)}));

    // Another program's reading of the rule: the next time after 国庆 is the make-up Saturday
    // unless EXDATE and RDATE were lost; read without our marks, it is still a work-day plan.
    QByteArray foreign = exported.ics;
    // replace swaps every occurrence. Without the period mark, the import must infer 工作日 from the
    // rule and the EXDATE and RDATE lists alone.
    foreign.replace("X-YUESHI-PERIOD:工作日", "X-OTHER:1");
    const PlanCalendar::Result result = PlanCalendar::parseIcs(foreign, setupAt(kNow));
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.rows.first().period, kWorkday);

    // Without the calendar's say, none is written.
    WorkWeek weekdaysOnly = shippedWeek();
    // followCalendar = false makes export write only the ticked weekdays, with no holiday lists.
    weekdaysOnly.followCalendar = false;
    const PlanCalendar::Export plain = PlanCalendar::exportRows(
        {reminder(kWorkday, kNone, kNone, QStringLiteral("8:30:00"))}, weekdaysOnly, kNow);
    QVERIFY(!plain.ics.contains("EXDATE") && !plain.ics.contains("RDATE"));
    QVERIFY(plain.message().contains(QStringLiteral("只按勾选的星期")));
}

void PlanCalendarTest::skipsShutdownsAndLaunches()
{
    // The rows are one shutdown, one daily reminder, one launch and one one-time reminder whose
    // date cannot be read.
    const QList<PlanRecord> rows{
        {0, kShutdown, kNone, kNone, QStringLiteral("23:00:00"), kNone, kNone, kDaily},
        reminder(kDaily, kNone, kNone, QStringLiteral("8:30:00")),
        {0, kLaunch, kNone, kNone, QStringLiteral("9:00:00"), QStringLiteral("/usr/bin/true"),
         kNone, kDaily},
        reminder(kOnce, kNone, QStringLiteral("不是日期"), QStringLiteral("8:30:00")),
    };
    const PlanCalendar::Export exported = PlanCalendar::exportRows(rows, shippedWeek(), kNow);
    // Shutdown and launch count as skipped, the bad date counts as unreadable, and only the daily
    // reminder is written.
    QCOMPARE(exported.written, 1);
    QCOMPARE(exported.skipped, 2);
    QCOMPARE(exported.unreadable, 1);
    QCOMPARE(exported.message(),
             QStringLiteral("已导出 1 个计划；2 个定时关机或定时打开计划不能写入日历，已跳过；"
                            "1 个计划的日期或时间无法读取，已跳过。"));

    // With nothing exportable the ics is empty rather than an empty calendar, and the message says
    // so.
    const PlanCalendar::Export none = PlanCalendar::exportRows({rows[0]}, shippedWeek(), kNow);
    QVERIFY(none.ics.isEmpty());
    QVERIFY(none.message().startsWith(QStringLiteral("没有可导出的提醒或倒计时")));
}

// The importer's own boxes decide which weekday set is 工作日; one day alone stays 每周 unless
// the calendar's exceptions come with it.
void PlanCalendarTest::workdaysOfOtherBoxes()
{
    // Only the Monday box is ticked, so for this importer 工作日 means Mondays.
    WorkWeek mondays = shippedWeek();
    mondays.boxes = {true, false, false, false, false, false, false};
    // Returns the period of the single imported row, or an empty string unless exactly one row
    // comes back.
    const auto periodOf = [&](const QByteArray& event) {
        const PlanCalendar::Result result =
            PlanCalendar::parseIcs(ics({event}), setupAt(kNow, mondays));
        return result.rows.size() == 1 ? result.rows.first().period : QString();
    };
    // 2026-01-05 is a Monday. BYDAY=MO alone equals the importer's work days, yet with no
    // exceptions it stays 每周.
    QCOMPARE(periodOf("SUMMARY:a\r\nDTSTART:20260105T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO"),
             kWeekly);
    QCOMPARE(periodOf("SUMMARY:a\r\nDTSTART:20260105T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                      "EXDATE:20261005T083000"),
             kWorkday);
    // MO to FR does not equal the importer's Monday-only set, so no period fits and the event
    // becomes a one-time reminder at its next occurrence.
    QCOMPARE(
        periodOf("SUMMARY:a\r\nDTSTART:20260105T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"),
        kOnce);
}

void PlanCalendarTest::importMapping_data()
{
    QTest::addColumn<QByteArray>("event");
    // The row's period, weekday, date and time; or, for a refused event, the reason in part.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("refusal");

    // Builds the expected list in the field order importMapping compares: period, weekday, date,
    // time.
    const auto row = [](const QString& period, const QString& weekday, const QString& date,
                        const QString& time) {
        return QStringList{period, weekday, date, time};
    };
    QTest::newRow("每天") << QByteArray("SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY")
                          << row(kDaily, kNone, kNone, QStringLiteral("8:30:00")) << QString();
    QTest::newRow("每天 INTERVAL=1")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY;INTERVAL=1")
        << row(kDaily, kNone, kNone, QStringLiteral("8:30:00")) << QString();
    QTest::newRow("每周二")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260106T070000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU")
        << row(kWeekly, QStringLiteral("二"), kNone, QStringLiteral("7:00:00")) << QString();
    // With no BYDAY the weekday comes from DTSTART: 2026-01-01 is a Thursday, so 四.
    QTest::newRow("每周无 BYDAY")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260101T070000\r\nRRULE:FREQ=WEEKLY")
        << row(kWeekly, QStringLiteral("四"), kNone, QStringLiteral("7:00:00")) << QString();
    QTest::newRow("工作日")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:20260105T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR")
        << row(kWorkday, kNone, kNone, QStringLiteral("8:30:00")) << QString();
    // The order of the days in BYDAY does not matter, and one EXDATE still leaves a 工作日 plan.
    QTest::newRow("工作日带 EXDATE")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:20260105T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=FR,MO,TU,WE,TH\r\n"
               "EXDATE:20261001T083000")
        << row(kWorkday, kNone, kNone, QStringLiteral("8:30:00")) << QString();
    QTest::newRow("每月31号")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260131T080000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31")
        << row(kMonthly, kNone, QStringLiteral("31号"), QStringLiteral("8:00:00")) << QString();
    // With no BYMONTHDAY the day comes from DTSTART, the 15th.
    QTest::newRow("每月无 BYMONTHDAY")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260115T080000\r\nRRULE:FREQ=MONTHLY")
        << row(kMonthly, kNone, QStringLiteral("15号"), QStringLiteral("8:00:00")) << QString();
    // Rules no period stands for: their next occurrence after Wednesday 2026-09-30 21:30.
    QTest::newRow("COUNT 未到")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY;COUNT=1000")
        << row(kOnce, kNone, QStringLiteral("2026-10-1"), QStringLiteral("8:30:00")) << QString();
    // Five days from 2026-01-01 ended on 01-05, so nothing is left.
    QTest::newRow("COUNT 已完")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY;COUNT=5")
        << QStringList() << QStringLiteral("已经过去");
    QTest::newRow("UNTIL 已过")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY;UNTIL=20260301T000000Z")
        << QStringList() << QStringLiteral("已经过去");
    // Every other day from 01-01: 10-01 is 273 days later, an odd count, so the next occurrence is
    // 10-02, 274 days on.
    QTest::newRow("INTERVAL=2")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY;INTERVAL=2")
        << row(kOnce, kNone, QStringLiteral("2026-10-2"), QStringLiteral("8:30:00")) << QString();
    // From 2000-01-01 to 2026-10-02 is 9771 days. That is 26 × 365, plus 7 leap days, plus 274,
    // and 9771 is divisible by 3.
    QTest::newRow("多年前开始")
        << QByteArray("SUMMARY:a\r\nDTSTART:20000101T083000\r\nRRULE:FREQ=DAILY;INTERVAL=3")
        << row(kOnce, kNone, QStringLiteral("2026-10-2"), QStringLiteral("8:30:00")) << QString();
    // The Wednesday 07:00 occurrence on 09-30 has passed by 21:30, so the next is Monday 10-05.
    QTest::newRow("BYDAY=MO,WE")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260105T070000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE")
        << row(kOnce, kNone, QStringLiteral("2026-10-5"), QStringLiteral("7:00:00")) << QString();
    // 2026-10-01 is a Thursday, so October's first Monday is the 5th.
    QTest::newRow("每月第一个周一")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260105T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO")
        << row(kOnce, kNone, QStringLiteral("2026-10-5"), QStringLiteral("9:00:00")) << QString();
    QTest::newRow("每年") << QByteArray("SUMMARY:a\r\nDTSTART:20000214T200000\r\nRRULE:FREQ=YEARLY")
                          << row(kOnce, kNone, QStringLiteral("2027-2-14"),
                                 QStringLiteral("20:00:00"))
                          << QString();
    // The excluded 10-01 is skipped, so the next occurrence is 10-02.
    QTest::newRow("EXDATE 跳过下一次")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=DAILY\r\nEXDATE:20261001T083000")
        << row(kOnce, kNone, QStringLiteral("2026-10-2"), QStringLiteral("8:30:00")) << QString();
    // DTSTART is in the past, so the future RDATE gives the one time left.
    QTest::newRow("RDATE")
        << QByteArray("SUMMARY:a\r\nDTSTART:20250101T083000\r\nRDATE:20261225T190000")
        << row(kOnce, kNone, QStringLiteral("2026-12-25"), QStringLiteral("19:00:00")) << QString();
    QTest::newRow("无重复") << QByteArray("SUMMARY:a\r\nDTSTART:20261008T083000")
                            << row(kOnce, kNone, QStringLiteral("2026-10-8"),
                                   QStringLiteral("8:30:00"))
                            << QString();
    // The expected 8:30 is 00:30 UTC shifted eight hours ahead.
    QTest::newRow("UTC") << QByteArray("SUMMARY:a\r\nDTSTART:20261010T003000Z")
                         << row(kOnce, kNone, QStringLiteral("2026-10-10"),
                                QStringLiteral("8:30:00"))
                         << QString();
    // New York is at UTC−4 in October, so 20:30 on 10-09 is 00:30 UTC on 10-10, and 8:30 after the
    // eight-hour shift.
    QTest::newRow("TZID")
        << QByteArray("SUMMARY:a\r\nDTSTART;TZID=America/New_York:20261009T203000")
        << row(kOnce, kNone, QStringLiteral("2026-10-10"), QStringLiteral("8:30:00")) << QString();
    // The body closes event a, adds a +01:00 zone, and opens event b. For a, 00:30 at +01:00 is
    // 23:30 UTC on 10-09, which gives 7:30 on 10-10. Event b, in 2020, is refused as past, which
    // is why importMapping checks the last refusal.
    QTest::newRow("TZID 有 VTIMEZONE")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART;TZID=Custom:20261010T003000\r\nEND:VEVENT\r\n"
               "BEGIN:VTIMEZONE\r\nTZID:Custom\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
               "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:"
               "VEVENT\r\n"
               "SUMMARY:b\r\nDTSTART:20200101T000000")
        << row(kOnce, kNone, QStringLiteral("2026-10-10"), QStringLiteral("7:30:00"))
        << QStringLiteral("已经过去");
    // Monday 20:00 UTC becomes Tuesday 04:00 after the eight-hour shift, so the weekly day is 二.
    QTest::newRow("UTC 每周跨日")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260105T200000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO")
        << row(kWeekly, QStringLiteral("二"), kNone, QStringLiteral("4:00:00")) << QString();
    // The 15th at 20:00 UTC becomes the 16th at 04:00. This case expects a single one-time row for
    // 2026-10-16, not a monthly one.
    QTest::newRow("UTC 每月跨日")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260115T200000Z\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15")
        << row(kOnce, kNone, QStringLiteral("2026-10-16"), QStringLiteral("4:00:00")) << QString();
    // With no SUMMARY, the title comes from the display alarm's DESCRIPTION.
    QTest::newRow("标题取自提醒")
        << QByteArray("DTSTART:20261008T083000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                      "DESCRIPTION:a\r\nTRIGGER:PT0S\r\nEND:VALARM")
        << row(kOnce, kNone, QStringLiteral("2026-10-8"), QStringLiteral("8:30:00")) << QString();

    // The control characters and the surrounding spaces are removed, leaving just a as the
    // content.
    QTest::newRow("标题中的控制字符和两端空白")
        << QByteArray("SUMMARY: \x07"
                      "a\xe2\x80\xae \r\nDTSTART:20261008T083000")
        << row(kOnce, kNone, QStringLiteral("2026-10-8"), QStringLiteral("8:30:00")) << QString();
    QTest::newRow("全天") << QByteArray("SUMMARY:a\r\nDTSTART;VALUE=DATE:20261010") << QStringList()
                          << QStringLiteral("全天事件");
    QTest::newRow("已过去") << QByteArray("SUMMARY:a\r\nDTSTART:20250101T080000") << QStringList()
                            << QStringLiteral("已经过去");
    QTest::newRow("无标题") << QByteArray("DTSTART:20261008T083000") << QStringList()
                            << QStringLiteral("没有标题");
    QTest::newRow("无时间") << QByteArray("SUMMARY:a") << QStringList()
                            << QStringLiteral("没有开始时间");
    // 2027 has no 31 February.
    QTest::newRow("2月31日") << QByteArray("SUMMARY:a\r\nDTSTART:20270231T080000") << QStringList()
                             << QStringLiteral("日期无效");
    QTest::newRow("25点") << QByteArray("SUMMARY:a\r\nDTSTART:20270201T250000") << QStringList()
                          << QStringLiteral("日期无效");
    QTest::newRow("0000 年") << QByteArray("SUMMARY:a\r\nDTSTART:00000101T080000") << QStringList()
                             << QStringLiteral("日期无效");
    // A start before 1990 is refused even though the daily rule runs on into the range.
    QTest::newRow("1989 年") << QByteArray(
                                    "SUMMARY:a\r\nDTSTART:19891231T080000\r\nRRULE:FREQ=DAILY")
                             << QStringList() << QStringLiteral("1990—2100");
    QTest::newRow("9999 年") << QByteArray("SUMMARY:a\r\nDTSTART:99991231T080000") << QStringList()
                             << QStringLiteral("1990—2100");
    QTest::newRow("每秒") << QByteArray(
                                 "SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=SECONDLY")
                          << QStringList() << QStringLiteral("一天重复多次");
    // The rule never has a real day, since there is no 30 February, yet the hourly frequency is
    // what gets it refused.
    QTest::newRow("每小时直到 2100 年后")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:19900101T000000\r\nRRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30")
        << QStringList() << QStringLiteral("一天重复多次");
    // The same impossible days under a daily rule are refused for having no day that can occur.
    QTest::newRow("不存在的日子")
        << QByteArray(
               "SUMMARY:a\r\nDTSTART:19900101T000000\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30")
        << QStringList() << QStringLiteral("没有能出现的日子");
    // The rule asks for the last day of February when it is a Sunday. 2026-02-28 is a Saturday,
    // and 2027-02-28 is a Sunday.
    QTest::newRow("可能的日子") << QByteArray("SUMMARY:a\r\nDTSTART:20200229T080000\r\nRRULE:FREQ="
                                              "YEARLY;BYMONTH=2;BYMONTHDAY=-1;BYDAY=SU")
                                << row(kOnce, kNone, QStringLiteral("2027-2-28"),
                                       QStringLiteral("8:00:00"))
                                << QString();
    // 2026-10-31 is a Saturday, so the month's last weekday is Friday the 30th.
    QTest::newRow("每月最后一个工作日")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260130T090000\r\n"
                      "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1")
        << row(kOnce, kNone, QStringLiteral("2026-10-30"), QStringLiteral("9:00:00")) << QString();
    // No month has 110 weekdays, so position −110 never exists.
    QTest::newRow("每月第 110 个工作日")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260106T070000Z\r\n"
                      "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-110")
        << QStringList() << QStringLiteral("没有能出现的日子");
    // A month has at most one 31st, so at most one day fits both MO and 31, and BYSETPOS=2 never
    // finds a second one.
    QTest::newRow("31号的第二个周一")
        << QByteArray("SUMMARY:a\r\nDTSTART:20260106T070000\r\n"
                      "RRULE:FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=31;BYSETPOS=2")
        << QStringList() << QStringLiteral("没有能出现的日子");
    QTest::newRow("坏规则") << QByteArray(
                                   "SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=SOMETIMES")
                            << QStringList() << QStringLiteral("重复规则无法读取");
    QTest::newRow("单独改过的一次")
        << QByteArray("SUMMARY:a\r\nDTSTART:20261008T083000\r\nRECURRENCE-ID:20261008T083000")
        << QStringList() << QStringLiteral("单独改过");
}

// Each case is a single event body wrapped by ics() and parsed at kNow.
void PlanCalendarTest::importMapping()
{
    QFETCH(QByteArray, event);
    QFETCH(QStringList, expected);
    QFETCH(QString, refusal);
    const PlanCalendar::Result result = PlanCalendar::parseIcs(ics({event}), setupAt(kNow));
    QVERIFY(result.problem.isEmpty());
    // The row checks also pin the kind, the content a, and the path taken from the setup.
    if (!expected.isEmpty()) {
        QCOMPARE(result.rows.size(), 1);
        const PlanRecord& row = result.rows.first();
        QCOMPARE((QStringList{row.period, row.weekday, row.date, row.time}), expected);
        QCOMPARE(row.kind, kReminder);
        QCOMPARE(row.content, QStringLiteral("a"));
        QCOMPARE(row.path, QStringLiteral("sound/爱的纪念.mp3"));
    }
    if (!refusal.isEmpty()) {
        QVERIFY(!result.refused.isEmpty());
        // The last refusal is checked because in the VTIMEZONE case the refused event comes
        // second.
        QVERIFY2(result.refused.last().reason.contains(refusal),
                 qPrintable(result.refused.last().reason));
    } else {
        QCOMPARE(result.refused, QList<Refused>());
    }
    // The summary text is expected even when every event was refused.
    QVERIFY(!result.summaryText().isEmpty());
}

void PlanCalendarTest::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    // 1 and 0 say whether problem must be empty; with −1 only the absence of rows is checked.
    QTest::addColumn<int>("readable"); // 1 yes, 0 no, -1 either

    QTest::newRow("空") << QByteArray() << 0;
    QTest::newRow("不是日历") << QByteArray("hello") << 0;
    // 100000 BEGIN:VEVENT lines with no END nest events 100000 levels deep.
    QByteArray nested = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 100000; ++i)
        nested += "BEGIN:VEVENT\r\n";
    QTest::newRow("层层嵌套") << nested << 0;
    QByteArray folded = "BEGIN:VCALENDAR\r\n";
    // Unfolding joins each CRLF followed by a space, so every pair of lines becomes BEGIN:X: 50000
    // nested components built only after unfolding.
    for (int i = 0; i < 50000; ++i)
        folded += "BEG\r\n IN:X\r\n";
    QTest::newRow("折行嵌套") << folded << 0;
    QByteArray junk = "BEGIN:VCALENDAR\r\n";
    // Seed 29 makes the same bytes on every run. bounded(1, 256) yields 1 to 255, so no zero byte
    // ends the text early.
    QRandomGenerator random(29);
    for (int i = 0; i < 200000; ++i)
        junk += char(random.bounded(1, 256));
    QTest::newRow("二进制") << junk << -1;
    // The dates here are not valid. The file must still read without a problem, but give no rows.
    QTest::newRow("年份 0000 和 9999")
        << ics({"SUMMARY:a\r\nDTSTART:00000000T000000\r\nRRULE:FREQ=DAILY",
                "SUMMARY:a\r\nDTSTART:99999999T999999\r\nRRULE:FREQ=YEARLY;UNTIL=99991231T235959Z",
                "SUMMARY:a\r\nDTSTART:20260101T083000\r\nRRULE:FREQ=YEARLY;UNTIL=00000000T000000Z"})
        << 1;
    // 3000 events whose rule asks for 30 February on a Monday. Reading them must end, and must
    // give no rows.
    QByteArray impossible;
    for (int i = 0; i < 3000; ++i)
        impossible += "BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:19900101T000000\r\n"
                      "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;BYDAY=MO\r\nEND:VEVENT\r\n";
    QTest::newRow("不可能的规则") << "BEGIN:VCALENDAR\r\n" + impossible + "END:VCALENDAR\r\n" << 1;
    QTest::newRow("每秒无尽")
        << ics({"SUMMARY:a\r\nDTSTART:19900101T000000\r\nRRULE:FREQ=SECONDLY;BYSECOND=0,1"}) << 1;
    QByteArray positions;
    for (int i = 0; i < 3000; ++i)
        positions += "BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:19900101T000000\r\n"
                     "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-110\r\nEND:VEVENT\r\n";
    QTest::newRow("不可能的位置") << "BEGIN:VCALENDAR\r\n" + positions + "END:VCALENDAR\r\n" << 1;
    // Month 13 does not exist, so the two-billion count must not be walked out day by day.
    QTest::newRow("巨大次数") << ics({"SUMMARY:a\r\nDTSTART:19900101T000000\r\nRRULE:FREQ=DAILY;"
                                      "COUNT=2000000000;BYMONTH=13"})
                              << 1;
}

// Every case here must give no rows, whether or not the file as a whole is readable.
void PlanCalendarTest::hostileFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(int, readable);
    const PlanCalendar::Result result = PlanCalendar::parseIcs(data, setupAt(kNow));
    if (readable >= 0)
        QCOMPARE(result.problem.isEmpty(), bool(readable));
    QVERIFY(result.rows.isEmpty());
    for (const PlanRecord& row : result.rows)
        QVERIFY(TimeTexts::parseDate(row.date));
}

void PlanCalendarTest::tooLargeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = ics({"SUMMARY:a\r\nDTSTART:20261008T083000"});
    // Puts one line, starting X- and kMaxIcsBytes long, before END:VCALENDAR. The file is then
    // over the limit while its event stays valid, so only the size check can refuse it.
    text.insert(text.indexOf("END:VCALENDAR"),
                QByteArray(PlanCalendar::kMaxIcsBytes, ' ').replace(0, 2, "X-"));
    file.write(text);
    file.close();
    // readFile must refuse on size alone and return no rows.
    const PlanCalendar::Result result = PlanCalendar::readFile(path, setupAt(kNow));
    QVERIFY2(result.problem.contains(QStringLiteral("大于 4 MB")), qPrintable(result.problem));
    QVERIFY(result.rows.isEmpty());

    // A path that does not exist gives a read problem instead of rows.
    const PlanCalendar::Result missing =
        PlanCalendar::readFile(dir.filePath(QStringLiteral("无.ics")), setupAt(kNow));
    QVERIFY(missing.problem.contains(QStringLiteral("无法读取")));
}

void PlanCalendarTest::manyEvents()
{
    // 120,000 events in less than 4 MB: only the first kMaxEvents are read.
    QByteArray text = "BEGIN:VCALENDAR\r\n";
    // Reserving room up front keeps the 120,000 appends from reallocating again and again.
    text.reserve(4 * 1024 * 1024);
    // Events alternate between empty and title-only. With no DTSTART, each one that is read is
    // refused.
    for (int i = 0; i < 120000; ++i)
        text += i % 2 ? "BEGIN:VEVENT\r\nEND:VEVENT\r\n"
                      : "BEGIN:VEVENT\r\nSUMMARY:a\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    QVERIFY(text.size() < PlanCalendar::kMaxIcsBytes);
    const PlanCalendar::Result result = PlanCalendar::parseIcs(text, setupAt(kNow));
    // Only kMaxEvents events are read and refused, and leftOut counts the rest. The summary's
    // 110000 means the limit is 10000.
    QCOMPARE(result.refused.size(), PlanCalendar::kMaxEvents);
    QCOMPARE(result.leftOut, 120000 - PlanCalendar::kMaxEvents);
    QVERIFY(result.summaryText().contains(QStringLiteral("其余 110000 个没有读取")));
}

void PlanCalendarTest::backgroundRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("计划.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ics({"SUMMARY:a\r\nDTSTART:20261008T083000"}));
    file.close();
    // The read runs on another thread; waitForFinished blocks until its Result is ready.
    QFuture<PlanCalendar::Result> future = PlanCalendar::readInBackground(path, setupAt(kNow));
    future.waitForFinished();
    QCOMPARE(future.result().rows.size(), 1);
}

QTEST_GUILESS_MAIN(PlanCalendarTest)
#include "tst_plan_calendar.moc"
