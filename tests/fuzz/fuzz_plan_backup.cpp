// A file a person picks under 恢复…: checked, and when accepted, put in place of a plan table.
// Input: the file. A refused file leaves the table as it was and writes no data.tdb.bak; an
// accepted one leaves a table the programs open, holding the rows counted, and the old table in
// data.tdb.bak.

#include "fuzz_support.h"

#include "plan_backup.h"
#include "plan_table.h"

#include <QSqlDatabase>
#include <QSqlQuery>

FUZZ_INITIALIZE

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An empty plan table as the build makes it, written once and copied for each input.
QByteArray emptyTable()
{
    static const QByteArray bytes = [] {
        const QString path = Fuzz::scratchFile(QStringLiteral("empty.tdb"));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
            db.setDatabaseName(path);
            if (!db.open())
                Fuzz::fail(QStringLiteral("cannot create the empty table"));
            QSqlQuery query(db);
            query.exec(
                QStringLiteral(R"(CREATE TABLE myproject ("ID" INTEGER PRIMARY KEY AUTOINCREMENT,
                "类型" TEXT NOT NULL DEFAULT '', "星期" TEXT NOT NULL DEFAULT '', "日期" TEXT NOT NULL DEFAULT '',
                "时间" TEXT NOT NULL DEFAULT '', "路径" TEXT NOT NULL DEFAULT '', "内容" TEXT NOT NULL DEFAULT '',
                "备注" TEXT NOT NULL DEFAULT ''))"));
            query.exec(QStringLiteral(
                R"(INSERT INTO myproject ("类型", "时间") VALUES ('提醒', '8:00:00'))"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("schema"));
        return fileBytes(path);
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString offered = Fuzz::scratchFile(QStringLiteral("offered.tdb"));
    const QString table = Fuzz::scratchFile(QStringLiteral("data.tdb"));
    const QString bak = table + PlanBackup::kReplacedSuffix;
    for (const QString& path : {offered, table, bak}) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }
    Fuzz::writeFile(offered, Fuzz::bytesOf(data, size));
    const QByteArray before = emptyTable();
    Fuzz::writeFile(table, before);

    const PlanBackup::Contents contents = PlanBackup::inspect(offered);
    contents.summary();
    Fuzz::check(contents.usable != !contents.problem.isEmpty(),
                QStringLiteral("a refusal without a reason"));
    const PlanBackup::Outcome outcome = PlanBackup::restore(offered, table);
    Fuzz::check(outcome.done == contents.usable,
                QStringLiteral("inspected as %1, restored as %2: %3")
                    .arg(contents.usable)
                    .arg(outcome.done)
                    .arg(outcome.message));
    if (!outcome.done) {
        Fuzz::check(fileBytes(table) == before, QStringLiteral("a refused file changed the table"));
        Fuzz::check(!QFile::exists(bak), QStringLiteral("a refused file wrote data.tdb.bak"));
        return 0;
    }
    try {
        Fuzz::check(PlanTable(bak).rowCount() == 1,
                    QStringLiteral("data.tdb.bak is not the old table"));
        PlanTable restored(table);
        Fuzz::check(restored.rowCount() == contents.total(),
                    QStringLiteral("%1 rows counted, %2 restored")
                        .arg(contents.total())
                        .arg(restored.rowCount()));
        restored.rows();
    } catch (const PlanTableError& error) {
        Fuzz::fail(QStringLiteral("the restored table does not open: ") + error.message());
    }
    return 0;
}
