#include "config_window_fixture.h"
#include "holiday_calendar.h"
#include "page_control.h"

#include <QFile>
#include <QHeaderView>

using namespace PlanTexts;

// 下次执行 in the plan lists: sorted by when the rows run, and kept up as the day and the work
// days change under an open window.
class TestNextRunColumn : public QObject
{
    Q_OBJECT

    // A Monday.
    const QDateTime m_monday{QDate(2026, 12, 14), QTime(9, 0)};
    static constexpr int kNextRun = 5;

    static QTreeWidget* alarmList(ConfigWindowFixture& f) { return f.find<QTreeWidget>(QStringLiteral("ListView")); }

private slots:
    // A click on the header sorts by the moment, not by the text ("12月…" would come before
    // "今天…"); a second click reverses; a reload keeps the order chosen.
    void headerSortsByTheMoment()
    {
        ConfigWindowFixture f(m_monday);
        f.table().append(makeRecord(kReminder, kDaily, "8:30:00"));
        f.table().append(makeRecord(kReminder, kOnce, "7:00:00", "2026-12-20"));
        f.table().append(makeRecord(kReminder, kOnce, "7:00:00", "2026-12-14"));
        f.table().append(makeRecord(kReminder, kWeekly, "23:00:00", kNone, "一"));
        f.table().append(makeRecord(kReminder, kDaily, "10:00:00"));
        QVERIFY(f.open());
        const QStringList tableOrder{"明天 8:30", "12月20日 周日 7:00", "已过期", "今天 23:00", "今天 10:00"};
        QCOMPARE(f.listTexts("ListView", kNextRun), tableOrder);

        f.window().pageControl()->setCurrentIndex(1);
        QHeaderView* header = alarmList(f)->header();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        const auto clickHeader = [&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(kNextRun) + 10, header->height() / 2));
        };
        clickHeader();
        const QStringList soonest{"今天 10:00", "今天 23:00", "明天 8:30", "12月20日 周日 7:00", "已过期"};
        QCOMPARE(f.listTexts("ListView", kNextRun), soonest);
        clickHeader();
        QStringList latest = soonest;
        std::reverse(latest.begin(), latest.end());
        QCOMPARE(f.listTexts("ListView", kNextRun), latest);
        f.window().reloadPlanLists();
        QCOMPARE(f.listTexts("ListView", kNextRun), latest);
    }

    // Just before midnight 明天 is shown; once midnight has passed the list says 今天 without
    // being asked.
    void followsMidnight()
    {
        ConfigWindowFixture f(QDateTime(m_monday.date(), QTime(23, 59, 59, 700)));
        f.table().append(makeRecord(kShutdown, kDaily, "8:30:00"));
        QVERIFY(f.open());
        QCOMPARE(f.listTexts("ListView_GuanJi", kNextRun), QStringList{"明天 8:30"});
        f.clock.set(QDateTime(m_monday.date().addDays(1), QTime(0, 0, 0, 100)));
        QTRY_COMPARE(f.listTexts("ListView_GuanJi", kNextRun), QStringList{"今天 8:30"});
    }

    // A work day added in the user's holiday file, by hand or by another program, moves a
    // 工作日 row's next run.
    void followsTheHolidayFile()
    {
        const QDateTime friday(QDate(2026, 12, 18), QTime(9, 0));
        ConfigWindowFixture f(friday);
        for (const char* weekend : {"星期六", "星期日"})
            f.settings().writeText(QStringLiteral("Workday"), QString::fromUtf8(weekend), QStringLiteral("0"));
        f.table().append(makeRecord(kLaunch, kWorkday, "8:30:00", kNone, kNone, "/bin/true", kNone));
        QVERIFY(f.open());
        QCOMPARE(f.listTexts("ListView_DaKai", kNextRun), QStringList{"12月21日 周一 8:30"});
        QFile mine(QDir(f.dataFolder()).filePath(HolidayCalendar::kUserFileName));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("2026-12-19 班 加班\n");
        mine.close();
        QTRY_COMPARE(f.listTexts("ListView_DaKai", kNextRun), QStringList{"明天 8:30（调休上班）"});
    }

    // A countdown's 下次执行 counts down with its seconds.
    void countdownCountsDown()
    {
        ConfigWindowFixture f(m_monday);
        f.table().append(makeRecord(kCountdown, kNone, "9:01:05", "2026-12-14"));
        QVERIFY(f.open());
        QCOMPARE(f.listTexts("ListView_Dao", 3), QStringList{"还剩 1分5秒"});
        QTRY_COMPARE(f.listTexts("ListView_Dao", 3), QStringList{"还剩 1分4秒"});
        QCOMPARE(f.listTexts("ListView_Dao", 4), QStringList{"64"});
    }
};

CONFIG_TEST_MAIN(TestNextRunColumn)
#include "tst_next_run_column.moc"
