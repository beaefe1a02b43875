// From the start of each due second to the action call, in milliseconds with whole seconds of
// lateness included, on the real clock and the real wall-clock alarm:
// - quiet: 30 firings in consecutive seconds with nothing else running;
// - stalled: 5 times a handler keeps the user-interface thread busy for 1.5 s across a due
//   second; the catch-up has to fire that row once, late, as soon as the thread is free.
// Fails when a row did not fire, fired twice, or fired before its second began.
#include "bench_report.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_file.h"
#include "test_support.h"
#include "time_texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace PlanTexts;

namespace {

// Thirty quiet rows, one per second, followed by five stalled rows.
constexpr int kQuietFirings = 30;
constexpr int kStalls = 5;
constexpr int kStallMs = 1500;
// The stall begins this long before its due second, so the second begins inside it.
constexpr int kStallLeadMs = 300;
// This is the goal for quiet firings and for the delay from a stall's end to its firing; the total
// lateness of stalled rows has no goal.
constexpr int kGoalMs = 100;

// One planned reminder: its due second in epoch milliseconds, whether a stall covers it, when that
// stall ended (0 until the stall runs), and every clock time at which it fired.
struct Planned
{
    qint64 dueMs = 0;
    bool stalled = false;
    qint64 stallEndMs = 0;
    std::vector<qint64> firedMs;
};

// Records the clock time of each reminder action under its text, which is the planned row's name;
// text that matches no row is collected in unknown. The other actions do nothing.
class LatencyActions final : public PlanActions
{
  public:
    LatencyActions(const Clock& clock, QHash<QString, Planned>& planned)
        : m_clock(clock), m_planned(planned)
    {
    }
    QStringList unknown;

    void showReminder(const QString&, const QString& text, const std::optional<QString>&,
                      const std::optional<QTime>&) override
    {
        const qint64 now = m_clock.now().toMSecsSinceEpoch();
        const auto row = m_planned.find(text);
        if (row == m_planned.end())
            unknown << text;
        else
            row->firedMs.push_back(now);
    }
    void openFile(const QString&) override {}
    void startShutdown(int, const QString&, const QString&) override {}

  private:
    const Clock& m_clock;
    QHash<QString, Planned>& m_planned;
};

// Takes the upper middle value: the sorted values 1, 2, 3, 4 give 3, and an empty list gives 0.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::ranges::max_element(values);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SystemClock clock;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tdb"));
    createPlanTableFile(path);
    PlanTable table(path);

    QDateTime start = clock.now();
    // Truncated to the whole second, so that every due time falls at the start of a second.
    start.setTime(QTime(start.time().hour(), start.time().minute(), start.time().second()));
    const QDateTime firstQuiet = start.addSecs(2);
    // The stalled rows begin 33 s after the first quiet row, which leaves three empty seconds
    // after the last quiet row at +29 s.
    const QDateTime firstStall = firstQuiet.addSecs(kQuietFirings + 3);
    QHash<QString, Planned> planned;
    // Each row is a daily reminder at its due time of day, with the name as its text; the expected
    // firing is stored under the same name.
    auto plan = [&](const QString& name, const QDateTime& due, bool stalled) {
        table.append(makeRecord(kReminder, kDaily, TimeTexts::timeText(due.time()), kNone, kNone,
                                QStringLiteral("/music/a.mp3"), name));
        planned.insert(name, {due.toMSecsSinceEpoch(), stalled, 0, {}});
    };
    for (int i = 0; i < kQuietFirings; ++i)
        plan(QStringLiteral("quiet %1").arg(i), firstQuiet.addSecs(i), false);
    for (int i = 0; i < kStalls; ++i) {
        const QString name = QStringLiteral("stalled %1").arg(i);
        // Stalled rows are 4 s apart: a 1.5 s stall that starts 300 ms early ends 1.2 s into its
        // second, well before the next stall starts 3.7 s after that due time.
        const QDateTime due = firstStall.addSecs(4 * i);
        plan(name, due, true);
        // The delay is measured from now; for example, a due second 40 000 ms away gives a timer
        // of 39 700 ms.
        const qint64 stallAt = clock.now().msecsTo(due) - kStallLeadMs;
        QTimer::singleShot(stallAt, Qt::PreciseTimer, &app, [&, name] {
            QElapsedTimer busy;
            busy.start();
            // This loop busy-waits without returning to the event loop, so no scheduler timer can
            // run during these 1.5 s.
            while (busy.elapsed() < kStallMs) {
            }
            // Taken as soon as the thread is free again; it is compared with the due time below to
            // confirm that the stall spanned it.
            planned[name].stallEndMs = clock.now().toMSecsSinceEpoch();
        });
    }

    SettingsFile settings(dir.filePath(QStringLiteral("config.ini")));
    LatencyActions actions(clock, planned);
    PlanScheduler scheduler(table, settings, clock, actions);
    scheduler.armPlanTimers();
    const QDateTime lastDue = firstStall.addSecs(4 * (kStalls - 1));
    // The run ends 3 s after the last due second, which leaves room for a late catch-up firing of
    // the final stalled row.
    QTimer::singleShot(clock.now().msecsTo(lastDue) + 3000, &app, &QCoreApplication::quit);
    app.exec();

    QStringList failures;
    for (const QString& text : std::as_const(actions.unknown))
        failures << QStringLiteral("a reminder fired that was never planned: %1").arg(text);
    std::vector<double> quiet;
    std::vector<double> stalled;
    std::vector<double> afterStall;
    for (auto row = planned.cbegin(); row != planned.cend(); ++row) {
        const Planned& p = row.value();
        // Each row must fire exactly once; zero firings or two firings both fail, and no latency
        // is counted for that row.
        if (p.firedMs.size() != 1) {
            failures << QStringLiteral("%1 fired %2 times").arg(row.key()).arg(p.firedMs.size());
            continue;
        }
        // Whole seconds of lateness are included: a row due at x that fires at x + 1050 ms has a
        // latency of 1050.
        const qint64 latency = p.firedMs.front() - p.dueMs;
        if (latency < 0)
            failures << QStringLiteral("%1 fired %2 ms early").arg(row.key()).arg(-latency);
        if (!p.stalled) {
            quiet.push_back(latency);
            continue;
        }
        // A stall that never ran, or that ended before the due second, says nothing about
        // catch-up, so the row is only reported as a failure.
        if (p.stallEndMs == 0 || p.stallEndMs - p.dueMs < 0) {
            failures << QStringLiteral("%1: the stall did not span its due second").arg(row.key());
            continue;
        }
        stalled.push_back(latency);
        // How soon the row fired after the thread became free; the goal judges this value for
        // stalled rows.
        afterStall.push_back(p.firedMs.front() - p.stallEndMs);
    }

    out << QStringLiteral("quiet, %1 firings: due second to action median %2 ms, worst %3 ms\n")
               .arg(quiet.size())
               .arg(median(quiet))
               .arg(worst(quiet));
    out << QStringLiteral("user-interface thread busy %1 ms from %2 ms before the due second, %3 "
                          "firings: due second to action median %4 ms, worst %5 ms; end of the "
                          "stall to action median %6 ms, worst %7 ms\n")
               .arg(kStallMs)
               .arg(kStallLeadMs)
               .arg(stalled.size())
               .arg(median(stalled))
               .arg(worst(stalled))
               .arg(median(afterStall))
               .arg(worst(afterStall));
    const QString goal = QStringLiteral("<%1").arg(kGoalMs);
    // Each firing is reported as its own sample; stalled latencies are reported with no goal.
    for (double value : quiet)
        reportValue(out, QStringLiteral("firing, quiet: due second to action"), "ms", goal, value);
    for (double value : stalled)
        reportValue(out,
                    QStringLiteral("firing, thread busy 1.5 s across the due second: due "
                                   "second to action (late by design)"),
                    "ms", "-", value);
    for (double value : afterStall)
        reportValue(out, QStringLiteral("the same: end of the stall to action"), "ms", goal, value);

    for (const QString& failure : std::as_const(failures))
        out << "FAILED: " << failure << '\n';
    // The exit status is nonzero when any row failed or an unplanned reminder fired.
    return failures.isEmpty() ? 0 : 1;
}
