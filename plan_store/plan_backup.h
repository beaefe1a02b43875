#pragma once

#include "plan_record.h"

#include <QFuture>
#include <QString>

#include <array>
#include <functional>

// Copies of the plan table kept elsewhere, and one put back in its place. Both go through
// SQLite's online backup: a copy is whole even while the agent writes, and a restored table
// arrives in one transaction, so the programs' open connections see the old rows or the new
// ones, never a mixture, and no file is renamed under them.
namespace PlanBackup {

// The replaced table is kept beside data.tdb under this suffix (data.tdb.bak).
inline const QString kReplacedSuffix = QStringLiteral(".bak");
// A file beyond this is no plan table anyone made: it is refused before it is copied.
inline constexpr qint64 kMaxFileBytes = qint64(512) << 20;
// How long a copy waits for the other program's transaction to end before it gives up.
inline constexpr int kBusyTimeoutMs = 5000;

struct Outcome
{
    bool done = false;
    QString message;
};

// What a file offered for restoring holds, or why it cannot be restored.
struct Contents
{
    bool usable = false;
    QString problem;
    // Rows of each kind in the order of PlanKind, and rows of no kind the programs know.
    std::array<int, 4> kinds{};
    int others = 0;

    int total() const;
    int count(PlanKind kind) const { return kinds[static_cast<int>(kind)]; }
    // "该文件有 12 个计划：闹钟 5 个，定时关机 2 个，定时打开 3 个，倒计时 2 个。"
    QString summary() const;
};

// How a copy proceeds: by default in one step. Tests copy a page at a time and act between
// the steps, as another program would.
struct Steps
{
    int pages = -1;
    std::function<void()> between;
    int busyTimeoutMs = kBusyTimeoutMs;
};

// Copies the table at tablePath to destination. The copy is written beside destination under
// another name and takes its name only once complete: a failure leaves no file behind and an
// older file at destination as it was.
Outcome backup(const QString& tablePath, const QString& destination, const Steps& steps = {});

// Checks a file as restore() would, changing nothing: a SQLite file whole and intact, with the
// table myproject and exactly its columns, and no triggers or views; counts its rows by kind.
Contents inspect(const QString& path);

// Replaces the rows of the table at tablePath by those of source, after the same checks as
// inspect(), made again on the copy that is then put in place. The table replaced is kept as
// tablePath + kReplacedSuffix (replacing an older one). When refused or failed, the table is
// as it was.
Outcome restore(const QString& source, const QString& tablePath, const Steps& steps = {});

// The same on a thread of the global pool; each finishes even when no one waits any longer.
QFuture<Outcome> backupInBackground(const QString& tablePath, const QString& destination);
QFuture<Contents> inspectInBackground(const QString& path);
QFuture<Outcome> restoreInBackground(const QString& source, const QString& tablePath);

} // namespace PlanBackup
