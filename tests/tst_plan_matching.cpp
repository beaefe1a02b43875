/*
 * Checks the time-text helpers, the next-due search and the per-moment firing rule `isDue` with
 * Qt's data-driven tests. Each `_data` slot builds named rows whose columns the matching slot
 * fetches by name. `nextDueMoment` is checked two ways: against fixed rows under the shipped
 * holiday calendar, and against `firstDueByFiring` over seeded random plans, so the search and the
 * firing rule must agree. `dueRules` swaps the calendar for a stub where only Saturday varies.
 */
#include "holiday_calendar.h"
#include "plan_matching.h"
#include "test_support.h"
#include "time_texts.h"

#include <QRandomGenerator>
#include <QTest>

using namespace PlanTexts;

// Registers `PlanRecord` with Qt's meta-type system so `addColumn<PlanRecord>` and `QFETCH` can
// carry it as a column type.
Q_DECLARE_METATYPE(PlanRecord)

namespace {
// Monday to Friday, under the shipped table of holidays and make-up days.
WorkdayTest shippedWorkdays()
{
    // Read once, on the first call, and shared by every test this returns; the lambdas can use it
    // without a capture because it has static storage duration.
    static const HolidayCalendar calendar = HolidayCalendar::readFile(QStringLiteral(YUESHI_SHIPPED_CALENDAR));
    return [](QDate day) {
        // The callback gets a weekday name and treats only Saturday and Sunday as rest days; the
        // calendar passed alongside supplies the exceptions.
        return Workdays::isWorkday(day, true, calendar, [](const QString& weekdayName) {
            return weekdayName != QStringLiteral("星期六") && weekdayName != QStringLiteral("星期日");
        });
    };
}
} // namespace

class TestPlanMatching : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("dayOfMonth");
        // The 900 ms are dropped from the texts; the date and hour carry no leading zero, while
        // minutes and seconds are two digits.
        QTest::newRow("no leading zeros in date and hour")
            << QDateTime(QDate(2011, 4, 3), QTime(8, 5, 0, 900)) << "2011-4-3" << "8:05:00" << "星期日" << "3号";
        QTest::newRow("two-digit everything")
            << QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)) << "2026-12-14" << "23:59:59" << "星期一" << "14号";
        QTest::newRow("midnight Saturday")
            << QDateTime(QDate(2026, 12, 19), QTime(0, 0, 0)) << "2026-12-19" << "0:00:00" << "星期六" << "19号";
    }

    void texts()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, weekday);
        QFETCH(QString, dayOfMonth);
        QCOMPARE(TimeTexts::dateText(moment.date()), date);
        QCOMPARE(TimeTexts::timeText(moment.time()), time);
        QCOMPARE(TimeTexts::weekdayName(moment.date()), weekday);
        QCOMPARE(TimeTexts::dayOfMonthText(moment.date()), dayOfMonth);
        QCOMPARE(TimeTexts::parseDate(date), moment.date());
        // Compared without milliseconds, since the text holds whole seconds only; the first row's
        // 8:05:00.900 must parse back as 8:05:00.
        QCOMPARE(TimeTexts::parseTime(time), QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    }

    // A row's next due moment after a moment, under the shipped 2026 calendar.
    void nextDueMoment_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<int>("maxDays");
        QTest::addColumn<QDateTime>("next"); // invalid: none

        // Builds a moment from parts; seconds default to 0.
        const auto at = [](int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); };
        const QString at830 = QStringLiteral("8:30:00");
        // 21:30 is past 8:30, so September 30 itself is excluded; the shipped calendar must then
        // skip every day up to October 8.
        QTest::newRow("工作日 over 国庆") << makeRecord(kReminder, kWorkday, at830) << at(2026, 9, 30, 21, 30) << 14
                                         << at(2026, 10, 8, 8, 30);
        // Expecting Saturday October 10 means the shipped calendar marks that Saturday as a
        // workday.
        QTest::newRow("工作日 on the 调休 Saturday") << makeRecord(kReminder, kWorkday, at830) << at(2026, 10, 9, 9, 0) << 14
                                                << at(2026, 10, 10, 8, 30);
        // Same row with a 7-day span: October 8 lies 8 days after September 30, so nothing is
        // found.
        QTest::newRow("工作日 beyond the span") << makeRecord(kReminder, kWorkday, at830) << at(2026, 9, 30, 21, 30) << 7
                                               << QDateTime();
        // November has no 31st, so the first match after November 1 is December 31, within the
        // 400-day span.
        QTest::newRow("31号 skips a 30-day month") << makeRecord(kLaunch, kMonthly, "8:00:00", "31号") << at(2026, 11, 1, 0, 0)
                                                   << 400 << at(2026, 12, 31, 8, 0);
        // A moment equal to the due time does not count; the search looks strictly after it, so
        // the answer is the next day.
        QTest::newRow("daily, at its very second: the next day") << makeRecord(kShutdown, kDaily, "8:00:00")
                                                                 << at(2026, 12, 14, 8, 0) << 1 << at(2026, 12, 15, 8, 0);
        // With a span of 0 the same day is still searched, so 8:00 one second later is found.
        QTest::newRow("daily, a second before") << makeRecord(kShutdown, kDaily, "8:00:00") << at(2026, 12, 14, 7, 59, 59)
                                                << 0 << at(2026, 12, 14, 8, 0);
        QTest::newRow("weekly 三") << makeRecord(kReminder, kWeekly, "8:00:00", kNone, "三") << at(2026, 12, 14, 9, 0) << 14
                                  << at(2026, 12, 16, 8, 0);
        QTest::newRow("once, gone by") << makeRecord(kReminder, kOnce, "8:00:00", "2026-12-14") << at(2026, 12, 14, 9, 0)
                                       << 400 << QDateTime();
        // Blanks and tabs around the date are trimmed before parsing.
        QTest::newRow("once, date wrapped in blanks") << makeRecord(kReminder, kOnce, "8:00:00", " 2026-12-14\t")
                                                      << at(2026, 12, 14, 7, 0) << 400 << at(2026, 12, 14, 8, 0);
        // 2028-6-1 is about 535 days after 2026-12-14, beyond the 400-day span.
        QTest::newRow("once, further than the span") << makeRecord(kReminder, kOnce, "8:00:00", "2028-6-1")
                                                     << at(2026, 12, 14, 7, 0) << 400 << QDateTime();
        // 2027-3-1 to 2028-2-29 is 365 days, so the leap day falls inside the span.
        QTest::newRow("countdown on 2028-02-29") << makeRecord(kCountdown, kNone, "0:00:00", "2028-2-29")
                                                 << at(2027, 3, 1, 0, 0) << 400 << at(2028, 2, 29, 0, 0);
        // The time text must match exactly; a leading blank or a zero-padded hour (next row) never
        // matches any moment.
        QTest::newRow("a time with a blank never") << makeRecord(kReminder, kDaily, " 8:00:00") << at(2026, 12, 14, 7, 0)
                                                   << 400 << QDateTime();
        QTest::newRow("an hour with a zero never") << makeRecord(kReminder, kDaily, "08:00:00") << at(2026, 12, 14, 7, 0)
                                                   << 400 << QDateTime();
    }
    void nextDueMoment()
    {
        QFETCH(PlanRecord, row);
        QFETCH(QDateTime, after);
        QFETCH(int, maxDays);
        QFETCH(QDateTime, next);
        // An empty result becomes an invalid `QDateTime` so it compares equal to the rows meaning
        // none.
        QCOMPARE(::nextDueMoment(row, after, shippedWorkdays(), maxDays).value_or(QDateTime()), next);
    }

    // Random rows, asked at random moments of 2026: the next due moment is the first moment on
    // which the firing rule finds the row due, looked for day by day.
    void nextDueMomentAgreesWithFiring()
    {
        // A fixed seed keeps the 400 random cases the same from run to run.
        QRandomGenerator random(2026);
        const WorkdayTest workday = shippedWorkdays();
        constexpr int kMaxDays = 60;
        for (int n = 0; n < 400; ++n) {
            const auto [row, after] = randomPlan(random, 80);
            const std::optional<QDateTime> expected = firstDueByFiring(row, after, workday, kMaxDays);
            const std::optional<QDateTime> found = ::nextDueMoment(row, after, workday, kMaxDays);
            // On mismatch the message lists the row's fields and the moment asked about, enough to
            // rebuild the failing row.
            QVERIFY2(found == expected, qPrintable(QStringLiteral("%1 %2 %3 %4 %5 after %6")
                                                       .arg(row.kind, row.period, row.date, row.weekday, row.time,
                                                            after.toString(Qt::ISODate))));
        }
    }

    void dueRules_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("saturdayWorkday"); // what Workday/星期六 holds; "absent" for none
        QTest::addColumn<bool>("due");

        // 2026-12-14 is a Monday, 2026-12-19 a Saturday.
        const QDateTime monday8(QDate(2026, 12, 14), QTime(8, 0, 0));
        const QDateTime saturday8(QDate(2026, 12, 19), QTime(8, 0, 0));
        const QString at8 = QStringLiteral("8:00:00");

        // The same rows run for all three kinds, so these rules must hold alike for each.
        for (const QString& kind : {kReminder, kLaunch, kShutdown}) {
            // The kind prefix keeps row names unique across the loop iterations.
            const QByteArray k = kind.toUtf8() + ' ';
            QTest::newRow(k + "once on its date and time") << makeRecord(kind, kOnce, at8, "2026-12-14") << monday8 << "absent" << true;
            QTest::newRow(k + "once a second early") << makeRecord(kind, kOnce, at8, "2026-12-14") << monday8.addSecs(-1) << "absent" << false;
            QTest::newRow(k + "once on another day") << makeRecord(kind, kOnce, at8, "2026-12-15") << monday8 << "absent" << false;
            QTest::newRow(k + "daily") << makeRecord(kind, kDaily, at8) << saturday8 << "absent" << true;
            QTest::newRow(k + "weekly on its weekday") << makeRecord(kind, kWeekly, at8, kNone, "一") << monday8 << "absent" << true;
            QTest::newRow(k + "weekly on another weekday") << makeRecord(kind, kWeekly, at8, kNone, "一") << saturday8 << "absent" << false;
            QTest::newRow(k + "monthly on its day") << makeRecord(kind, kMonthly, at8, "14号") << monday8 << "absent" << true;
            // On a Monday the Saturday setting has no effect, so "0" still leaves the row due.
            QTest::newRow(k + "workday on Monday") << makeRecord(kind, kWorkday, at8) << monday8 << "0" << true;
        }

        const PlanRecord workday = makeRecord(kReminder, kWorkday, at8);
        QTest::newRow("workday Saturday, key absent") << workday << saturday8 << "absent" << true;
        QTest::newRow("workday Saturday, key 0") << workday << saturday8 << "0" << false;
        QTest::newRow("workday Saturday, key empty") << workday << saturday8 << "" << false;
        QTest::newRow("workday Saturday, key 1") << workday << saturday8 << "1" << true;
        // One second past the due time is not due, even on a workday.
        QTest::newRow("workday at another time") << workday << saturday8.addSecs(1) << "1" << false;

        const PlanRecord day31 = makeRecord(kReminder, kMonthly, at8, "31号");
        // April has 30 days, so a 31号 row never fires on April 30 or any other April day.
        QTest::newRow("31号 in April never") << day31 << QDateTime(QDate(2027, 4, 30), QTime(8, 0)) << "absent" << false;
        QTest::newRow("31号 on May 31") << day31 << QDateTime(QDate(2027, 5, 31), QTime(8, 0)) << "absent" << true;
        QTest::newRow("30号 not in February") << makeRecord(kReminder, kMonthly, at8, "30号") << QDateTime(QDate(2027, 2, 28), QTime(8, 0)) << "absent" << false;
        // A monthly day needs the 号 suffix; a bare number never matches.
        QTest::newRow("day without 号 never") << makeRecord(kReminder, kMonthly, at8, "14") << monday8 << "absent" << false;

        QTest::newRow("weekly with 星期 无 never") << makeRecord(kReminder, kWeekly, at8, kNone, kNone) << monday8 << "absent" << false;
        QTest::newRow("unknown period never") << makeRecord(kReminder, "每年", at8) << monday8 << "absent" << false;
        QTest::newRow("zero-padded hour never") << makeRecord(kReminder, kDaily, "08:00:00") << monday8 << "absent" << false;
        // Milliseconds are ignored: 8:00:00.999 still counts as 8:00:00.
        QTest::newRow("fraction of a second ignored") << makeRecord(kReminder, kDaily, at8) << monday8.addMSecs(999) << "absent" << true;

        // A countdown fires only on its date; at 8:00 on December 14 it is a day early.
        const PlanRecord countdown = makeRecord(kCountdown, kNone, "8:00:00", "2026-12-15");
        QTest::newRow("countdown due tomorrow, not today") << countdown << monday8 << "absent" << false;
        QTest::newRow("countdown on its day") << countdown << monday8.addDays(1) << "absent" << true;
        // A copy given a daily period, used by the last row to show the period is ignored for
        // countdowns.
        PlanRecord countdownWithPeriod = countdown;
        countdownWithPeriod.period = kDaily;
        // Slash-separated dates are read like dashed ones for countdowns and one-time rows.
        QTest::newRow("countdown dated with slashes") << makeRecord(kCountdown, kNone, at8, "2026/12/15") << monday8.addDays(1) << "absent" << true;
        QTest::newRow("once dated with slashes") << makeRecord(kReminder, kOnce, at8, "2026/12/14") << monday8 << "absent" << true;
        // A zero-padded day is accepted in a date, unlike a zero-padded hour in a time.
        QTest::newRow("once zero-padded date") << makeRecord(kLaunch, kOnce, at8, "2026-12-04") << QDateTime(QDate(2026, 12, 4), QTime(8, 0)) << "absent" << true;
        QTest::newRow("once slashes on another day") << makeRecord(kReminder, kOnce, at8, "2026/12/15") << monday8 << "absent" << false;
        QTest::newRow("once unreadable date never") << makeRecord(kReminder, kOnce, at8, "明天") << monday8 << "absent" << false;
        QTest::newRow("countdown ignores its period") << countdownWithPeriod << monday8 << "absent" << false;
    }

    void dueRules()
    {
        QFETCH(PlanRecord, row);
        QFETCH(QDateTime, moment);
        QFETCH(QString, saturdayWorkday);
        QFETCH(bool, due);

        // Stub calendar: any day not named Saturday is a workday; Saturday is one when the key is
        // absent or holds "1", so "0" and an empty value both give false.
        const WorkdayTest isWorkday = [&](QDate day) {
            if (TimeTexts::weekdayName(day) != QStringLiteral("星期六") ||
                saturdayWorkday == QLatin1String("absent"))
                return true;
            return saturdayWorkday == QLatin1String("1");
        };
        // `isDue` gets the stub rather than the shipped calendar, so these rows do not depend on
        // the holiday table.
        QCOMPARE(isDue(row, moment, isWorkday), due);
    }
};

// Generates a `main` that runs the tests under a non-GUI application; the moc include is needed
// because the `Q_OBJECT` class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPlanMatching)
#include "tst_plan_matching.moc"
