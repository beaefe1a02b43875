/*
 * Tests AgentCore without any window: each outside change (a notice, a settings or holiday file
 * change, or a scheduler tick across a firing or midnight) must leave the scheduler armed with the
 * right next wake and the tray's next-plan text up to date. init creates an empty plan table and
 * marks Saturday and Sunday as days off in the settings. It also sets a manual clock to 7:00 on a
 * Saturday and builds the core over them. Each test calls start with recording actions, writes
 * rows through a separate PlanTable and then calls the core's handler by hand.
 */
#include "agent_core.h"
#include "data_location.h"
#include "holiday_calendar.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace PlanTexts;

namespace {
// A Saturday.
const QDate kSaturday(2026, 12, 19);
} // namespace

// The agent's reactions without a window: what each outside change makes the scheduler plan.
class TestAgentCore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    QTemporaryDir m_data;
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    RecordingActions m_actions;
    std::unique_ptr<AgentCore> m_core;

    // The one table file that both the core and writeElsewhere open.
    QString tablePath() const { return QDir(m_data.path()).filePath(DataLocation::kTableFileName); }

    // Another program's write, on a connection of its own.
    void writeElsewhere(const QList<PlanRecord>& rows)
    {
        // A connection of its own stands for the other program, so the core learns of these rows
        // only through the handler a test calls.
        PlanTable other(tablePath());
        for (const PlanRecord& row : rows)
            other.append(row);
    }

    QDateTime nextWake() const { return m_core->scheduler()->nextWake(); }

private slots:
    void init()
    {
        createPlanTableFile(tablePath());
        m_settings = std::make_unique<SettingsFile>(QDir(m_data.path()).filePath(DataLocation::kSettingsFileName));
        // Both weekend days set to 0, so 工作日 rows skip the Saturday clock until a test changes
        // that.
        for (const char* weekend : {"星期六", "星期日"})
            m_settings->writeText(QStringLiteral("Workday"), QString::fromUtf8(weekend), QStringLiteral("0"));
        m_clock = std::make_unique<ManualClock>(QDateTime(kSaturday, QTime(7, 0)));
        // m_actions outlives each test, so its calls are cleared to count from zero.
        m_actions.calls.clear();
        m_core = std::make_unique<AgentCore>(m_program.path(), m_data.path(), *m_settings, *m_clock);
    }
    void cleanup()
    {
        m_core.reset();
        // Every file goes, so each test starts again from init's empty table and fresh settings.
        for (const QString& name : QDir(m_data.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_data.path()).filePath(name));
    }

    // A notice that names one kind, for a change that holds rows of two: both are planned.
    void noticeOfOneKindPlansEveryKindWritten_data()
    {
        QTest::addColumn<Notice>("notice");
        QTest::newRow("新建响铃") << Notice::NewReminder;
        QTest::newRow("新建程序") << Notice::NewLaunch;
    }
    void noticeOfOneKindPlansEveryKindWritten()
    {
        QFETCH(Notice, notice);
        m_core->start(m_actions);
        // Checked before the write, to show that the arming comes from the handled notice alone.
        QVERIFY(!m_core->scheduler()->isArmed(PlanKind::Reminder));
        writeElsewhere({makeRecord(kReminder, kDaily, "7:20:00", kNone, kNone, "/a.mp3", "提醒"),
                        makeRecord(kLaunch, kDaily, "7:10:00", kNone, kNone, "/bin/true", "")});
        m_core->handleNotice(notice);
        QVERIFY(m_core->scheduler()->isArmed(PlanKind::Reminder));
        QVERIFY(m_core->scheduler()->isArmed(PlanKind::Launch));
        // The launch row at 7:10 comes before the reminder at 7:20, so it sets the wake; in these
        // tests a wake falls 3 ms past its due second.
        QCOMPARE(nextWake(), QDateTime(kSaturday, QTime(7, 10, 0, 3)));
    }

    // Work days changed by hand in config.ini, or in the user's holiday file, with no notice:
    // the watch's report alone plans the 工作日 row for today.
    void workDaysChangedWithoutANotice_data()
    {
        QTest::addColumn<bool>("byHolidayFile");
        QTest::newRow("config.ini") << false;
        QTest::newRow("我的节假日安排.txt") << true;
    }
    void workDaysChangedWithoutANotice()
    {
        QFETCH(bool, byHolidayFile);
        writeElsewhere({makeRecord(kLaunch, kWorkday, "7:30:00", kNone, kNone, "/bin/true", "")});
        m_core->start(m_actions);
        // Not a work day: only the hourly wake-up.
        QCOMPARE(nextWake(), QDateTime(kSaturday, QTime(8, 0, 0, 3)));
        if (byHolidayFile) {
            QFile mine(QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            // Marks the Saturday as a 班 day in the user's own holiday file.
            mine.write("2026-12-19 班 调休\n");
            mine.close();
            // Called directly, as the file watch would report it; no notice accompanies the
            // change.
            m_core->holidayFilesChanged();
        } else {
            m_settings->writeText(QStringLiteral("Workday"), QStringLiteral("星期六"), QStringLiteral("1"));
            m_core->settingsFileChanged();
        }
        // Now a work day, so the 7:30 row comes before the 8:00 hourly wake.
        QCOMPARE(nextWake(), QDateTime(kSaturday, QTime(7, 30, 0, 3)));
        m_clock->set(QDateTime(kSaturday, QTime(7, 30, 0, 3)));
        // A tick at the due instant fires the row exactly once through m_actions.
        m_core->scheduler()->tick();
        QCOMPARE(m_actions.calls.size(), 1);
    }

    // The tray's next plan follows notices, the holiday files, the plan's own firing and midnight.
    void nextPlanFollowsChanges()
    {
        m_core->start(m_actions);
        QSignalSpy changed(m_core.get(), &AgentCore::nextPlanChanged);
        QCOMPARE(m_core->nextPlanText(), QStringLiteral("没有计划"));

        writeElsewhere({makeRecord(kReminder, kWorkday, "7:30:00", kNone, kNone, "/a.mp3", "早会")});
        m_core->handleNotice(Notice::NewReminder);
        // The Saturday is still a day off, so the 工作日 row next falls on the following Monday, and
        // the notice emits nextPlanChanged once.
        QCOMPARE(m_core->nextPlanText(), QStringLiteral("下一个计划：12月21日 周一 7:30 早会"));
        QCOMPARE(changed.size(), 1);

        QFile mine(QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("2026-12-19 班 调休\n");
        mine.close();
        m_core->holidayFilesChanged();
        // Once the holiday file makes the Saturday a work day, the row is due today and carries
        // the 调休上班 mark.
        QCOMPARE(m_core->nextPlanText(), QStringLiteral("下一个计划：今天 7:30（调休上班） 早会"));

        // Fired: the next is Monday's.
        m_clock->set(QDateTime(kSaturday, QTime(7, 30, 0, 3)));
        m_core->scheduler()->tick();
        QCOMPARE(m_actions.calls.size(), 1);
        // After firing, the next is Monday's again.
        QCOMPARE(m_core->nextPlanText(), QStringLiteral("下一个计划：12月21日 周一 7:30 早会"));

        // Sunday's midnight: Monday becomes 明天.
        const qsizetype before = changed.size();
        // Just past midnight into Sunday, the tick alone must renew the text so that Monday reads
        // 明天, emitting one more signal.
        m_clock->set(QDateTime(kSaturday.addDays(1), QTime(0, 0, 0, 3)));
        m_core->scheduler()->tick();
        QCOMPARE(m_core->nextPlanText(), QStringLiteral("下一个计划：明天 7:30 早会"));
        QCOMPARE(changed.size(), before + 1);
        // The signal's argument is the same text the core now reports.
        QCOMPARE(changed.last().first().toString(), m_core->nextPlanText());
    }
};

// Runs with a QCoreApplication only, since the core uses no widgets.
QTEST_GUILESS_MAIN(TestAgentCore)
#include "tst_agent_core.moc"
