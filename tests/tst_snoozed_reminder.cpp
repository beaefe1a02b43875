/*
 * Tests snoozedReminder, which turns "now plus some minutes" into a one-off reminder row. That row
 * is due in exactly one second, and that second is now plus the minutes with any fraction of a
 * second cut off. Each row of the table gives now, the snooze length, and the expected date and
 * time texts. The rows cover every value of kSnoozeMinutes, plus crossings of an hour, midnight, a
 * month's end, a leap day and a year's end. The test then feeds the stored row back through isDue
 * and oneOffHasPassed to check both sides of that second.
 */
#include "plan_matching.h"
#include "plan_periods.h"
#include "snoozed_reminder.h"

#include <QTest>

using namespace PlanTexts;

class TestSnoozedReminder : public QObject
{
    Q_OBJECT

private slots:
    void dueMinutesLater_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        const QDate day(2026, 12, 14);
        // The minutes are padded to two digits, so 5 gives "7:05:05" and 30 gives "7:30:05".
        for (const int minutes : kSnoozeMinutes)
            QTest::addRow("%d 分钟", minutes) << QDateTime(day, QTime(7, 0, 5)) << minutes
                                             << "2026-12-14"
                                             << QStringLiteral("7:%1:05").arg(minutes, 2, 10, QLatin1Char('0'));
        // Cut, not rounded: 7:00:05.999 is still the second 7:00:05.
        QTest::newRow("fractions of a second")
            << QDateTime(day, QTime(7, 0, 5, 999)) << 5 << "2026-12-14" << "7:05:05";
        QTest::newRow("into the next hour") << QDateTime(day, QTime(9, 45, 0)) << 30 << "2026-12-14"
                                            << "10:15:00";
        // 23:58:30.500 plus 5 minutes is 00:03:30.500 on the next day; the half second is dropped.
        QTest::newRow("over midnight") << QDateTime(day, QTime(23, 58, 30, 500)) << 5 << "2026-12-15"
                                       << "0:03:30";
        QTest::newRow("onto midnight") << QDateTime(day, QTime(23, 55, 0)) << 5 << "2026-12-15"
                                       << "0:00:00";
        // Dates have no leading zeros, matching the "yyyy-M-d" pattern used to read them back
        // below.
        QTest::newRow("over a month's end") << QDateTime(QDate(2026, 4, 30), QTime(23, 50, 0)) << 15
                                            << "2026-5-1" << "0:05:00";
        QTest::newRow("into a leap day") << QDateTime(QDate(2028, 2, 28), QTime(23, 59, 59)) << 10
                                         << "2028-2-29" << "0:09:59";
        QTest::newRow("over the year's end")
            << QDateTime(QDate(2026, 12, 31), QTime(23, 45, 1, 250)) << 30 << "2027-1-1" << "0:15:01";
    }

    // Stored as the alarm editor stores a one-off reminder, and due in exactly that second.
    void dueMinutesLater()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, minutes);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const QString music = QStringLiteral("/home/用户/音乐/起床 歌.mp3");
        const QString text = QStringLiteral("第一行\n第二行");

        const PlanRecord row = snoozedReminder(now, minutes, music, text);
        // The whole row must match, so the music path and the two-line text pass through
        // unchanged.
        QCOMPARE(row, (PlanRecord{0, kReminder, kNone, date, time, music, text, kOnce}));

        const QDateTime due = QDateTime(QDate::fromString(date, QStringLiteral("yyyy-M-d")),
                                        QTime::fromString(time, QStringLiteral("H:mm:ss")));
        // No day counts as a workday, so only the date and time of the row decide whether it is
        // due.
        const WorkdayTest never = [](QDate) { return false; };
        QVERIFY(isDue(row, due, never));
        // Due in that second only: one second earlier or later it is not due.
        QVERIFY(!isDue(row, due.addSecs(-1), never));
        QVERIFY(!isDue(row, due.addSecs(1), never));
        // At the moment of snoozing, the reminder still lies ahead.
        QVERIFY(!oneOffHasPassed({row.period, row.weekday, row.date}, row.time, now));
    }
};

QTEST_GUILESS_MAIN(TestSnoozedReminder)
#include "tst_snoozed_reminder.moc"
