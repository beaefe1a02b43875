/*
 * Wraps one SQLite connection, under its own connection name, to the plan table myproject in an
 * existing file. open refuses a missing file or one whose columns differ, adds the day indexes,
 * and records the file's device and inode and SQLite's data_version, which changedElsewhere later
 * compares to notice a replaced file or another connection's commits. Every query goes through
 * exec, which prepares, binds positional values and throws PlanTableError on failure. The timing
 * readers stream rows to a callback through visitTimings, which then finishes the statement and
 * shrinks SQLite's memory; reopen is close followed by open.
 */
#include "plan_table.h"

#include "time_texts.h"

#include <malloc.h>
#include <sys/stat.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>

namespace {

// Passed as QSQLITE_BUSY_TIMEOUT: a statement that meets another connection's lock keeps retrying
// for up to 5 s before it fails with a busy error.
constexpr int kBusyTimeoutMs = 5000;
// The column order recordFrom reads by index 0 to 7; a change here needs the same change there.
const QString kSelectColumns = QStringLiteral(
    R"(SELECT "ID", "类型", "星期", "日期", "时间", "路径", "内容", "备注" FROM myproject)");

// Each PlanTable gets its own name, so two tables, even on the same file, never share or remove
// each other's QSqlDatabase connection; the atomic counter keeps names distinct across threads,
// e.g. plan_table_0, then plan_table_1.
QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("plan_table_%1").arg(counter.fetchAndAddRelaxed(1));
}

// Maps a row selected with kSelectColumns by position; index 7, the 备注 column, fills period.
PlanRecord recordFrom(const QSqlQuery& query)
{
    PlanRecord record;
    record.id = query.value(0).toLongLong();
    record.kind = query.value(1).toString();
    record.weekday = query.value(2).toString();
    record.date = query.value(3).toString();
    record.time = query.value(4).toString();
    record.path = query.value(5).toString();
    record.content = query.value(6).toString();
    record.period = query.value(7).toString();
    return record;
}

// The seven writable texts in the column order of the INSERT and UPDATE statements; the ID is left
// out, so SQLite assigns it on insert and update binds it last.
QVariantList textsOf(const PlanRecord& record)
{
    return {record.kind, record.weekday, record.date, record.time,
            record.path, record.content, record.period};
}

PlanTableError queryFailure(const QSqlQuery& query)
{
    return PlanTableError(QStringLiteral("计划表操作失败：%1").arg(query.lastError().text()));
}

} // namespace

const QStringList& PlanTable::columnNames()
{
    static const QStringList names{
        QStringLiteral("ID"),   QStringLiteral("类型"), QStringLiteral("星期"),
        QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("路径"),
        QStringLiteral("内容"), QStringLiteral("备注")};
    return names;
}

// open runs in the constructor, so a PlanTable that exists has passed the file and column checks;
// otherwise the constructor throws.
PlanTable::PlanTable(const QString& filePath)
    : m_filePath(filePath), m_connectionName(uniqueConnectionName())
{
    open();
}

PlanTable::~PlanTable()
{
    close();
}

void PlanTable::open()
{
    const QFileInfo info(m_filePath);
    // isFile is false both for a missing path and for a directory, so neither reaches SQLite.
    if (!info.isFile())
        throw PlanTableError(QStringLiteral("找不到计划表文件 %1").arg(m_filePath));

    // The failure is kept rather than thrown inside the block, so db is destroyed before close
    // removes the connection.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: SQLite must never create the file or turn something else into a database.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // URI parsing is switched on so that the mode=rw query in the database name takes effect.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            failure = QStringLiteral("无法打开计划表 %1：%2").arg(m_filePath, db.lastError().text());
        else
            failure = checkColumns();
    } // the handle goes before the connection can be removed
    // The destructor does not run when the constructor throws, so close here removes the half-open
    // connection and leaves no registered name behind.
    if (!failure.isEmpty()) {
        close();
        throw PlanTableError(failure);
    }
    // Indexes come after the checks, so a file that is not a plan table is never written.
    addDayIndexes();
    // Recorded last, as the baseline that changedElsewhere compares against.
    m_openIdentity = fileIdentity(m_filePath);
    m_seenDataVersion = dataVersion();
}

namespace {
// A date as TimeTexts::parseDate reads it: without the ASCII white space around it (tab, line
// feed, vertical tab, form feed, carriage return, space). The same text in the index and the
// query, or SQLite does not use the index.
const QString kTrimmedDate = QStringLiteral(R"(trim("日期", char(9, 10, 11, 12, 13, 32)))");
} // namespace

void PlanTable::addDayIndexes() const
{
    // What forEachTimingOn asks for, found through indexes rather than a pass over the table.
    // Made once in a table that lacks them; a table that cannot be written only reads slower.
    const QString statements[] = {
        QStringLiteral(R"(CREATE INDEX IF NOT EXISTS myproject_period_weekday ON myproject ("备注", "星期"))"),
        QStringLiteral(R"(CREATE INDEX IF NOT EXISTS myproject_period_date ON myproject ("备注", "日期"))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS myproject_date_trimmed ON myproject (%1)").arg(kTrimmedDate),
        // Made by an earlier version, which trimmed spaces only.
        QStringLiteral("DROP INDEX IF EXISTS myproject_date"),
    };
    const auto schemaVersion = [this] {
        QSqlQuery query = exec(QStringLiteral("PRAGMA schema_version"));
        return query.next() ? query.value(0).toLongLong() : -1;
    };
    const qint64 before = schemaVersion();
    for (const QString& statement : statements) {
        QSqlQuery query(database());
        // A plain QSqlQuery rather than exec, so a failure returns quietly instead of throwing;
        // the statements after the failing one are not tried, and the indexes already made stay.
        if (!query.exec(statement))
            return;
    }
    // Sorting a large table for a new index leaves megabytes in SQLite's caches and in the heap,
    // which an agent that waits for months would keep: give them back.
    if (schemaVersion() != before) {
        releaseCache();
        malloc_trim(0);
    }
}

// {-1, -1} when stat fails, e.g. for a path that no longer exists.
std::pair<qint64, qint64> PlanTable::fileIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {-1, -1};
    return {static_cast<qint64>(info.st_dev), static_cast<qint64>(info.st_ino)};
}

qint64 PlanTable::dataVersion() const
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA data_version"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

// A replaced or removed file is reported as a change after reopen, which throws PlanTableError if
// the path no longer holds a plan table. Otherwise the new data_version replaces the stored one
// and the two are compared: e.g. 3 then 4 gives true, and a second call seeing 4 again gives
// false.
bool PlanTable::changedElsewhere()
{
    if (fileIdentity(m_filePath) != m_openIdentity) {
        reopen();
        return true;
    }
    const qint64 version = dataVersion();
    return std::exchange(m_seenDataVersion, version) != version;
}

// Collects each column's name, field 1 of table_info, in order. A missing table gives no rows and
// so an empty list, which fails the comparison just like a wrong column set.
QString PlanTable::checkColumns() const
{
    QStringList found;
    try {
        QSqlQuery info = exec(QStringLiteral("PRAGMA table_info(myproject)"));
        while (info.next())
            found << info.value(1).toString();
    } catch (const PlanTableError& error) {
        return error.message();
    }
    if (found != columnNames())
        return QStringLiteral("%1 不是悦时电脑闹钟的计划表（缺少表 myproject 或其字段）").arg(m_filePath);
    return {};
}

// The cached rowsAtTime statement is dropped first, so no query of this connection outlives it.
// The database is closed in its own scope, so no QSqlDatabase copy is alive when removeDatabase
// runs. A second call, or a name never added, returns early.
void PlanTable::close()
{
    m_rowsAtTimeQuery.reset();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // false: fetch the handle without opening it again.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void PlanTable::reopen()
{
    close();
    open();
}

QSqlDatabase PlanTable::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// Binds VALUES positionally, in list order. Forward-only lets SQLite step through rows without Qt
// keeping earlier ones. A failed prepare and a failed exec both throw, so callers only ever get a
// query that ran.
QSqlQuery PlanTable::exec(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw queryFailure(query);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw queryFailure(query);
    return query;
}

QList<PlanRecord> PlanTable::rows() const
{
    // Ordering by ID makes the table order explicit rather than leaving it to SQLite.
    QSqlQuery query = exec(kSelectColumns + QStringLiteral(R"( ORDER BY "ID")"));
    QList<PlanRecord> result;
    while (query.next())
        result << recordFrom(query);
    return result;
}

int PlanTable::rowCount() const
{
    QSqlQuery query = exec(QStringLiteral("SELECT COUNT(*) FROM myproject"));
    // 0 when the count yields no row.
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<PlanRecord> PlanTable::find(qint64 id) const
{
    QSqlQuery query = exec(kSelectColumns + QStringLiteral(R"( WHERE "ID" = ?)"), {id});
    // Only the first matching row is read; no match gives nullopt.
    if (!query.next())
        return std::nullopt;
    return recordFrom(query);
}

QList<PlanRecord> PlanTable::rowsAtTime(const QString& timeText) const
{
    // The statement is prepared once, kept in m_rowsAtTimeQuery and rebound on each call; close
    // resets it, so a reopened connection prepares its own.
    if (!m_rowsAtTimeQuery) {
        auto query = std::make_unique<QSqlQuery>(database());
        query->setForwardOnly(true);
        if (!query->prepare(kSelectColumns + QStringLiteral(R"( WHERE "时间" = ? ORDER BY "ID")")))
            throw queryFailure(*query);
        m_rowsAtTimeQuery = std::move(query);
    }
    QSqlQuery& query = *m_rowsAtTimeQuery;
    query.bindValue(0, timeText);
    // On failure the statement is finished before throwing, so the cached query holds no lock and
    // stays reusable.
    if (!query.exec()) {
        const PlanTableError failure = queryFailure(query);
        query.finish();
        throw failure;
    }
    QList<PlanRecord> result;
    while (query.next())
        result << recordFrom(query);
    // Reset, so that the read lock goes at once and not at the next wake-up.
    query.finish();
    return result;
}

namespace {

// Comma-joined question marks, e.g. 3 gives ?,?,? and 0 gives an empty string.
QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// The six timing columns, without path and content, in the order visitTimings reads by index; the
// trailing space lets WHERE follow directly.
const QString kTimingColumns = QStringLiteral(R"(SELECT "ID", "类型", "星期", "日期", "时间", "备注" FROM myproject )");

} // namespace

void PlanTable::forEachTiming(const std::function<void(const PlanRecord&)>& visit) const
{
    // No WHERE clause, and the visitor always returns true, so every row is read.
    QSqlQuery query = exec(kTimingColumns);
    visitTimings(query, [&visit](const PlanRecord& row) {
        visit(row);
        return true;
    });
}

// Builds one OR of indexed terms and appends the bind values in placeholder order: daily; weekly
// with the weekdays; monthly with the days of the month; and the trimmed date in the dates for
// countdown kinds or one-off periods. Workday rows are optional.
QString PlanTable::timingsOnCondition(const QList<QDate>& days, bool withWorkdayRows, QVariantList& values)
{
    using namespace PlanTexts;
    QVariantList weekdays;
    QVariantList monthDays;
    QVariantList dates;
    for (const QDate& day : days) {
        weekdays << TimeTexts::weekdayChar(day);
        monthDays << TimeTexts::dayOfMonthText(day);
        // Every text TimeTexts::parseDate reads as that date, spaces aside.
        for (const QString& month : {QString::number(day.month()), QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'))}) {
            for (const QString& dayOfMonth : {QString::number(day.day()), QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'))}) {
                for (const QChar separator : {QLatin1Char('-'), QLatin1Char('/')})
                    dates << QString::number(day.year()) + separator + month + separator + dayOfMonth;
            }
        }
    }
    // Each term is one index search; a constant term would make SQLite read the whole table.
    QString condition = QStringLiteral(R"("备注" = ? OR ("备注" = ? AND "星期" IN (%1)) OR ("备注" = ? AND "日期" IN (%2)) )"
                                       R"(OR (%4 IN (%3) AND ("类型" = ? OR "备注" = ?)))")
                            .arg(placeholders(weekdays.size()), placeholders(monthDays.size()),
                                 placeholders(dates.size()), kTrimmedDate);
    // Bound strictly in placeholder order: kDaily, kWeekly, weekdays, kMonthly, month days, dates,
    // kCountdown, kOnce. Reordering a term in the condition needs the same move here.
    values += QVariantList{kDaily, kWeekly} + weekdays + QVariantList{kMonthly} + monthDays + dates +
              QVariantList{kCountdown, kOnce};
    // The workday term is appended last, so its value also goes last.
    if (withWorkdayRows) {
        condition += QStringLiteral(R"( OR "备注" = ?)");
        values << kWorkday;
    }
    return condition;
}

void PlanTable::forEachTimingOn(const QList<QDate>& days, bool withWorkdayRows,
                                const std::function<void(const PlanRecord&)>& visit) const
{
    QVariantList values;
    // VALUES starts empty, so the condition's values are the statement's only binds.
    const QString sql = kTimingColumns + QStringLiteral("WHERE ") + timingsOnCondition(days, withWorkdayRows, values);
    QSqlQuery query = exec(sql, values);
    visitTimings(query, [&visit](const PlanRecord& row) {
        visit(row);
        return true;
    });
}

// Narrows forEachTimingOn's condition for one day by kind and, when AFTER is valid, by time. Rows
// come ordered by time length, then by text, so the visitor sees them earliest first and stops at
// the first accepted.
std::optional<PlanRecord> PlanTable::firstTimingOn(QDate day, bool withWorkdayRows, const QStringList& kinds,
                                                   QTime after, const std::function<bool(const PlanRecord&)>& accept) const
{
    QVariantList values;
    // The condition is parenthesised because its top level is an OR; without the brackets the kind
    // test would bind only to its last term.
    QString sql = kTimingColumns + QStringLiteral("WHERE (") + timingsOnCondition({day}, withWorkdayRows, values) +
                  QStringLiteral(R"() AND "类型" IN (%1))").arg(placeholders(kinds.size()));
    for (const QString& kind : kinds)
        values << kind;
    if (after.isValid()) {
        // Texts as the clock writes them are in time order by length, then by character.
        const QString text = TimeTexts::timeText(after);
        // E.g. if AFTER's text is 9:05:00, seven characters long: 10:00:00 passes by length,
        // 9:30:00 passes by text, and 8:30:00 is dropped.
        sql += QStringLiteral(R"( AND (length("时间") > ? OR (length("时间") = ? AND "时间" > ?)))");
        values << text.size() << text.size() << text;
    }
    sql += QStringLiteral(R"( ORDER BY length("时间"), "时间")");
    QSqlQuery query = exec(sql, values);
    std::optional<PlanRecord> first;
    // The visitor returns false once a row is accepted, which ends visitTimings' loop, so rows
    // after it are not read.
    visitTimings(query, [&](const PlanRecord& row) {
        if (accept(row))
            first = row;
        return !first;
    });
    return first;
}

void PlanTable::visitTimings(QSqlQuery& query, const std::function<bool(const PlanRecord&)>& visit) const
{
    // One record is reused for every row, and its path and content are never set. After the loop,
    // whether it ran out or broke off, the statement is finished to release its read lock, and the
    // cache is shrunk.
    PlanRecord timing;
    while (query.next()) {
        timing.id = query.value(0).toLongLong();
        timing.kind = query.value(1).toString();
        timing.weekday = query.value(2).toString();
        timing.date = query.value(3).toString();
        timing.time = query.value(4).toString();
        timing.period = query.value(5).toString();
        if (!visit(timing))
            break;
    }
    query.finish();
    releaseCache();
}

QSet<QString> PlanTable::kindsPresent() const
{
    // A full pass with DISTINCT, followed by the same cache release as the timing readers.
    QSqlQuery query = exec(QStringLiteral(R"(SELECT DISTINCT "类型" FROM myproject)"));
    QSet<QString> kinds;
    while (query.next())
        kinds.insert(query.value(0).toString());
    query.finish();
    releaseCache();
    return kinds;
}

void PlanTable::releaseCache() const
{
    // A full pass leaves the table in SQLite's page cache, where an agent that waits for months
    // would keep it; the rows are read from the file again when next asked for.
    exec(QStringLiteral("PRAGMA shrink_memory"));
}

// E.g. kinds {A, B, C} where only A and C have rows: the first query finds one of them, say A; the
// second, with {B, C}, finds C; the third, with {B}, reads the whole table, finds nothing and
// ends. An empty KINDS returns an empty set without any query.
QSet<QString> PlanTable::kindsWithRows(QSet<QString> kinds) const
{
    // The kind has no index: each query ends at its first row, and the last one, finding none
    // of the kinds left, is the only full pass however many of them are missing.
    QSet<QString> found;
    while (!kinds.isEmpty()) {
        QVariantList values;
        for (const QString& kind : std::as_const(kinds))
            values << kind;
        const QStringList marks(values.size(), QStringLiteral("?"));
        QSqlQuery query = exec(QStringLiteral(R"(SELECT "类型" FROM myproject WHERE "类型" IN (%1) LIMIT 1)")
                                   .arg(marks.join(QStringLiteral(", "))),
                               values);
        // No row means none of the remaining kinds occur; only this full pass releases the cache.
        if (!query.next()) {
            query.finish();
            releaseCache();
            break;
        }
        const QString kind = query.value(0).toString();
        found.insert(kind);
        kinds.remove(kind);
    }
    return found;
}

qint64 PlanTable::append(const PlanRecord& record)
{
    QSqlQuery query = exec(QStringLiteral(R"(INSERT INTO myproject ("类型", "星期", "日期", "时间", "路径", "内容", "备注") VALUES (?, ?, ?, ?, ?, ?, ?))"),
                           textsOf(record));
    // The rowid SQLite gave the new row.
    return query.lastInsertId().toLongLong();
}

void PlanTable::appendAll(const QList<PlanRecord>& records)
{
    // IMMEDIATE: the write lock is taken, or waited for, before the first row.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    // A failure in any append or in COMMIT rolls back every row appended so far and rethrows.
    try {
        for (const PlanRecord& record : records)
            append(record);
        exec(QStringLiteral("COMMIT"));
    } catch (const PlanTableError&) {
        // ROLLBACK goes through a plain query, so its own failure cannot replace the error being
        // rethrown.
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

bool PlanTable::update(const PlanRecord& record)
{
    // The seven texts come first, then the ID for WHERE.
    QVariantList values = textsOf(record);
    values << record.id;
    QSqlQuery query = exec(QStringLiteral(R"(UPDATE myproject SET "类型" = ?, "星期" = ?, "日期" = ?, "时间" = ?, "路径" = ?, "内容" = ?, "备注" = ? WHERE "ID" = ?)"),
                           values);
    // numRowsAffected is 0 when no row has the ID.
    return query.numRowsAffected() > 0;
}

bool PlanTable::remove(qint64 id)
{
    QSqlQuery query = exec(QStringLiteral(R"(DELETE FROM myproject WHERE "ID" = ?)"), {id});
    return query.numRowsAffected() > 0;
}

int PlanTable::removeKind(const QString& kind)
{
    QSqlQuery query = exec(QStringLiteral(R"(DELETE FROM myproject WHERE "类型" = ?)"), {kind});
    // The number of deleted rows, 0 when no row has that kind.
    return query.numRowsAffected();
}
