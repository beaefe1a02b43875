// ReloadPlanLists with 10,000 rows of every kind, as the main window does it after a save.
// Run with QT_QPA_PLATFORM=offscreen.
#include "bench_report.h"
#include "clock.h"
#include "main_window.h"
#include "plan_table.h"
#include "sound_player.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {
// The same count is checked against the rows listed after each reload.
constexpr int kRows = 10000;
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tablePath = dir.filePath(QStringLiteral("data.tdb"));
    createPlanTableFile(tablePath);
    {
        PlanTable table(tablePath);
        const QString kinds[] = {PlanTexts::kReminder, PlanTexts::kShutdown, PlanTexts::kLaunch, PlanTexts::kCountdown};
        // The four kinds are cycled, giving 2500 rows each; countdowns get kNone where the others
        // get kDaily, and hours run 0 to 23.
        for (int i = 0; i < kRows; ++i) {
            const QString& kind = kinds[i % 4];
            table.append(makeRecord(kind, kind == PlanTexts::kCountdown ? PlanTexts::kNone : PlanTexts::kDaily,
                                    QStringLiteral("%1:00:00").arg(i % 24), QStringLiteral("2099-1-1")));
        }
    }
    SystemClock clock;
    FakeSoundPlayer preview;
    MainWindow window(dir.path(), clock, preview);
    if (!window.start()) {
        std::printf("FAILED: the main window refused the table\n");
        return 1;
    }
    window.show();

    // A reload that lost rows would be quick for nothing: every row must be in the lists.
    const auto listedRows = [&window] {
        int rows = 0;
        for (const char* name : {"ListView", "ListView_GuanJi", "ListView_DaKai", "ListView_Dao"}) {
            const auto* list = window.findChild<QTreeWidget*>(QString::fromLatin1(name));
            rows += list ? list->topLevelItemCount() : 0;
        }
        return rows;
    };
    QList<qint64> micros;
    // Fifteen timed runs; once sorted, index 7 is their median.
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        window.reloadPlanLists();
        // Only the reload call is timed; handling events and counting rows fall outside the
        // measurement.
        micros << timer.nsecsElapsed() / 1000;
        QCoreApplication::processEvents();
        // The rows are counted after events have been handled, so rows listed by posted work also
        // count.
        if (const int rows = listedRows(); rows != kRows) {
            std::printf("FAILED: reload %d listed %d rows of %d\n", run + 1, rows, kRows);
            return 1;
        }
    }
    std::sort(micros.begin(), micros.end());
    std::printf("ReloadPlanLists, 10000 rows: median %.1f ms, min %.1f ms, max %.1f ms\n", micros[7] / 1000.0,
                micros.first() / 1000.0, micros.last() / 1000.0);
    std::fflush(stdout);
    QTextStream out(stdout);
    // Each run is reported as its own sample against the goal of under 100 ms.
    for (qint64 value : micros)
        reportValue(out, QStringLiteral("ReloadPlanLists, 10,000 rows"), QStringLiteral("ms"),
                    QStringLiteral("<100"), value / 1000.0);
    return 0;
}
