// The cost of one tick of the plan scan, per kind of second, with every plan kind armed, at
// 10,000 and 100,000 rows. Four fifths of the table are spread over 0:00–19:59; the last fifth
// shares the measured seconds that name rows, so that each of them reads its own rows beside
// about 12 (10,000) or 125 (100,000) of other dates, weekdays or days of the month, none due:
// - a second that no row names (the wake-up that the scheduler's sleep should skip);
// - a second with rows at its time, none due (the index lookup and the matching);
// - several kinds due at once (repeating reminder, launch and shutdown rows);
// - work-day rows, each reading Workday afresh from config.ini;
// - one-off rows of every kind, each deleted after firing and its kind looked for again.
// And the cost of a plan notice, which reads the kinds and the seconds in use again, and of
// finding again the moment to wake a sleeping computer for, as after a plan fired.
// Fails when a due row did not fire, a row fired that was not due, or a one-off row stayed.
#include "bench_report.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "plan_wake.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "settings_page_values.h"
#include "test_support.h"
#include "time_texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <vector>

using namespace PlanTexts;

namespace {

// 2026-12-14 is a Monday; the ticks run from 20:00 on.
const QDate kDay(2026, 12, 14);
const QTime kFirstTick(20, 0);
constexpr int kRounds = 40;

enum Case
{
    Empty,
    NoneDue,
    SeveralKinds,
    Workdays,
    OneOffs,
    kCases
};

struct CaseInfo
{
    const char* name;
    const char* goal;
    int firings;
};

constexpr std::array<CaseInfo, kCases> kCaseInfo{{
    {"a second no row names", "<0.2", 0},
    {"rows at the second, none due", "<1", 0},
    {"reminder, launch and shutdown rows due at once (5, repeating)", "<20", 5},
    {"6 work-day rows due, each reading config.ini", "<20", 6},
    {"4 one-off rows due, one of each kind, deleted", "<20", 4},
}};

// A measured second that names rows of its own.
QTime sharedSecond(QRandomGenerator& random)
{
    for (;;) {
        const int k = 1 + int(random.bounded(kRounds * kCases));
        if (k % kCases != Empty)
            return kFirstTick.addSecs(k);
    }
}

// Rows that are never due on kDay: another date, another weekday, another day of the month.
void fill(const QString& path, int rows)
{
    const QStringList kinds{kReminder, kLaunch, kShutdown, kCountdown};
    QRandomGenerator random(42);
    const QString connection = QStringLiteral("fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            R"(INSERT INTO myproject ("类型", "星期", "日期", "时间", "路径", "内容", "备注") VALUES (?, ?, ?, ?, ?, ?, ?))"));
        for (int i = 0; i < rows; ++i) {
            const QTime time =
                i % 5 == 4 ? sharedSecond(random) : QTime(0, 0).addSecs(random.bounded(20 * 3600));
            const QString kind = kinds[i % kinds.size()];
            const int shape = kind == kCountdown ? 0 : i % 3;
            insert.addBindValue(kind);
            insert.addBindValue(shape == 1 ? QStringLiteral("二") : kNone);
            insert.addBindValue(shape == 0   ? QStringLiteral("2000-1-1")
                                : shape == 2 ? QStringLiteral("15号")
                                             : kNone);
            insert.addBindValue(TimeTexts::timeText(time));
            insert.addBindValue(kind == kReminder ? QStringLiteral("/music/a.mp3")
                                                  : QStringLiteral("/bin/true"));
            insert.addBindValue(kind == kShutdown ? QStringLiteral("30") : QStringLiteral("提醒"));
            insert.addBindValue(kind == kCountdown ? kNone
                                : shape == 0       ? kOnce
                                : shape == 1       ? kWeekly
                                                   : kMonthly);
            insert.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The rows of the measured seconds: second k after kFirstTick is of case k % kCases.
void addMeasuredRows(PlanTable& table)
{
    const QString today = TimeTexts::dateText(kDay);
    const QString dayOfMonth = TimeTexts::dayOfMonthText(kDay);
    for (int k = 1; k <= kRounds * kCases; ++k) {
        const QString at = TimeTexts::timeText(kFirstTick.addSecs(k));
        auto add = [&](const QString& kind, const QString& period, const QString& date = kNone,
                       const QString& weekday = kNone) {
            table.append(makeRecord(
                kind, period, at, date, weekday,
                kind == kLaunch ? QStringLiteral("/bin/true") : QStringLiteral("/music/a.mp3"),
                kind == kShutdown ? QStringLiteral("30") : QStringLiteral("提醒")));
        };
        switch (k % kCases) {
        case NoneDue:
            add(kReminder, kOnce, QStringLiteral("2000-1-1"));
            add(kLaunch, kOnce, QStringLiteral("2000-1-1"));
            add(kShutdown, kWeekly, kNone, QStringLiteral("二"));
            add(kReminder, kMonthly, QStringLiteral("15号"));
            add(kCountdown, kNone, QStringLiteral("2000-1-1"));
            add(kLaunch, kWeekly, kNone, QStringLiteral("六"));
            break;
        case SeveralKinds:
            add(kReminder, kDaily);
            add(kLaunch, kDaily);
            add(kShutdown, kDaily);
            add(kReminder, kWeekly, kNone, QStringLiteral("一"));
            add(kLaunch, kMonthly, dayOfMonth);
            break;
        case Workdays:
            for (int i = 0; i < 2; ++i) {
                add(kReminder, kWorkday);
                add(kLaunch, kWorkday);
                add(kShutdown, kWorkday);
            }
            break;
        case OneOffs:
            add(kReminder, kOnce, today);
            add(kLaunch, kOnce, today);
            add(kShutdown, kOnce, today);
            add(kCountdown, kNone, today);
            break;
        default:
            break;
        }
    }
}

// A config.ini as the settings page writes it: Monday to Friday are work days.
void writeSettings(SettingsFile& settings)
{
    const QStringList& names = SettingsValues::workdayNames();
    for (const QString& name : names) {
        const bool weekend = name == QStringLiteral("星期六") || name == QStringLiteral("星期日");
        settings.writeText(SettingKeys::workday(name),
                           weekend ? QStringLiteral("0") : QStringLiteral("1"));
    }
    settings.writeNumber(QStringLiteral("config"), QStringLiteral("NaoLingJianGe"), 5);
    settings.writeText(QStringLiteral("config"), QStringLiteral("PageServer"), QString());
}

double percentile(std::vector<double> values, int percent)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[(values.size() - 1) * percent / 100];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList failures;
    for (int rows : {10000, 100000}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.tdb"));
        createPlanTableFile(path);
        fill(path, rows);

        PlanTable table(path);
        addMeasuredRows(table);
        const qsizetype rowsBefore = table.rows().size();
        SettingsFile settings(dir.filePath(QStringLiteral("config.ini")));
        writeSettings(settings);
        ManualClock clock(QDateTime(kDay, kFirstTick.addMSecs(PlanScheduler::kAfterBoundaryMs)));
        RecordingActions actions;
        PlanScheduler scheduler(table, settings, clock, actions);
        scheduler.armPlanTimers();

        std::array<std::vector<double>, kCases> ms;
        std::array<int, kCases> fired{};
        for (int k = 1; k <= kRounds * kCases; ++k) {
            clock.advanceSeconds(1);
            const qsizetype callsBefore = actions.calls.size();
            QElapsedTimer timer;
            timer.start();
            scheduler.tick();
            ms[k % kCases].push_back(timer.nsecsElapsed() / 1e6);
            fired[k % kCases] += int(actions.calls.size() - callsBefore);
        }

        const QString size = QLocale(QLocale::English).toString(rows);
        for (int c = 0; c < kCases; ++c) {
            const CaseInfo& info = kCaseInfo[c];
            out << QStringLiteral("%1 rows, %2: median %3 ms, p99 %4 ms per tick (%5 fired)\n")
                       .arg(size, QString::fromUtf8(info.name))
                       .arg(percentile(ms[c], 50), 0, 'f', 4)
                       .arg(percentile(ms[c], 99), 0, 'f', 4)
                       .arg(fired[c]);
            for (double value : ms[c])
                reportValue(out,
                            QStringLiteral("scan tick, %1 rows: %2")
                                .arg(size, QString::fromUtf8(info.name)),
                            QStringLiteral("ms"), QString::fromUtf8(info.goal), value);
            if (fired[c] != info.firings * kRounds)
                failures << QStringLiteral("%1 rows, %2: %3 firings, expected %4")
                                .arg(size, QString::fromUtf8(info.name))
                                .arg(fired[c])
                                .arg(info.firings * kRounds);
        }
        // A plan notice: the kinds present and the seconds worth waking for, read again.
        std::vector<double> noticeMs;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            scheduler.armPlanTimers();
            noticeMs.push_back(timer.nsecsElapsed() / 1e6);
            if (!scheduler.nextWake().isValid())
                failures << QStringLiteral("%1 rows: nothing to wake for after a notice").arg(size);
        }
        out << QStringLiteral("%1 rows, a plan notice: median %2 ms\n").arg(size).arg(percentile(noticeMs, 50), 0, 'f', 3);
        for (double value : noticeMs)
            reportValue(out, QStringLiteral("plan notice, %1 rows: kinds and seconds in use read again").arg(size),
                        QStringLiteral("ms"), rows >= 100000 ? QStringLiteral("< 20") : QStringLiteral("-"), value);

        // After the last tick every row left falls due on another day: the moment is days
        // away, each update reads the days before it.
        settings.writeText(SettingKeys::kWakeFromSleep, QStringLiteral("1"));
        RecordingWaker waker;
        PlanWake wake(table, settings, clock, waker, [&scheduler] { return scheduler.workdayTest(); });
        std::vector<double> wakeMs;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            wake.update();
            wakeMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (!waker.moment)
            failures << QStringLiteral("%1 rows: no moment to wake the computer for").arg(size);
        out << QStringLiteral("%1 rows, the wake-up moment found again: median %2 ms\n")
                   .arg(size)
                   .arg(percentile(wakeMs, 50), 0, 'f', 3);
        for (double value : wakeMs)
            reportValue(out, QStringLiteral("wake-up moment found again, %1 rows").arg(size), QStringLiteral("ms"),
                        rows >= 100000 ? QStringLiteral("-") : QStringLiteral("< 10"), value);

        const qsizetype removed = rowsBefore - table.rows().size();
        if (removed != qsizetype(kCaseInfo[OneOffs].firings) * kRounds)
            failures << QStringLiteral("%1 rows: %2 one-off rows deleted, expected %3")
                            .arg(size)
                            .arg(removed)
                            .arg(kCaseInfo[OneOffs].firings * kRounds);
    }
    for (const QString& failure : std::as_const(failures))
        out << "FAILED: " << failure << '\n';
    return failures.isEmpty() ? 0 : 1;
}
