// What the first open of an older plan table leaves in memory: 10,000 rows in a table made
// without the indexes that the agent adds, which building them sorts in memory. The growth of
// the resident memory from before the open to after it, with the table still open, as an agent
// that waits for months would keep it. Fails when the open built no index.
#include "bench_report.h"
#include "plan_table.h"
#include "test_support.h"
#include "time_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace PlanTexts;

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Filled by sqlite3 in a process of its own, so that nothing of the filling is in this one's heap.
bool fill(const QString& path, int rows)
{
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(rows - 1) + QStringLiteral(") "
        "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) "
        "SELECT CASE i % 2 WHEN 0 THEN '提醒' ELSE '程序' END, CASE i % 3 WHEN 0 THEN '二' ELSE '无' END, "
        "'2026-' || (i % 12 + 1) || '-' || (i % 28 + 1), (i * 8 / 3600) || ':' || printf('%02d:%02d', i * 8 / 60 % 60, i * 8 % 60), "
        "'/music/a-rather-long-path/to/some/music-' || i || '.mp3', '提醒的文字，像用户写的那样长一些：第 ' || i || ' 条', "
        "CASE i % 3 WHEN 0 THEN '每周' ELSE '一次' END FROM n;");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, sql});
    return sqlite.waitForFinished() && sqlite.exitCode() == 0;
}

bool hasIndex(const QString& path, const QString& name)
{
    const QString connection = QStringLiteral("check");
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
        query.addBindValue(name);
        found = query.exec() && query.next();
    }
    QSqlDatabase::removeDatabase(connection);
    return found;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tdb"));
    createPlanTableFile(path);
    if (!fill(path, 10'000)) {
        out << "FAILED: sqlite3 could not fill the table\n";
        return 1;
    }

    const double before = residentMegabytes();
    PlanTable table(path);
    const double after = residentMegabytes();
    if (!hasIndex(path, QStringLiteral("myproject_date_trimmed"))) {
        out << "FAILED: the first open built no index\n";
        return 1;
    }
    reportValue(out, QStringLiteral("first open of an older table, 10,000 rows: growth of VmRSS, table open"),
                QStringLiteral("MB"), QStringLiteral("<3"), after - before);
    return 0;
}
