#include "plan_backup.h"

#include "plan_table.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace PlanBackup {

namespace {

// Each wait of SQLite for a lock is short; copyDatabase() tries again until its deadline.
constexpr int kLockWaitMs = 100;

class Database
{
  public:
    Database() = default;
    ~Database() { sqlite3_close_v2(m_handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    int open(const QString& path, int flags)
    {
        const int code =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, flags, nullptr);
        if (m_handle)
            sqlite3_busy_timeout(m_handle, kLockWaitMs);
        return code;
    }
    sqlite3* handle() const { return m_handle; }
    QString errorText() const
    {
        return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
    }

  private:
    sqlite3* m_handle = nullptr;
};

struct StatementFinalize
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// What a failure of SQLite means to the user; SQLite's own words where no plainer ones fit.
QString reasonOf(int code, const QString& detail)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("计划表一直被另一个程序占用，请稍后再试");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入的权限");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件");
    case SQLITE_NOTADB:
        return QStringLiteral("不是 SQLite 数据库文件");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件时出错（%1）").arg(detail);
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    default:
        return detail.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : detail;
    }
}

// SQLITE_OK once the whole of FROM was copied over TO in one transaction of TO. Another
// connection's lock is waited for until the deadline; another connection's commit to FROM
// between two steps makes SQLite begin the copy again.
int copyDatabase(sqlite3* from, sqlite3* to, const Steps& steps)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return sqlite3_errcode(to);
    const QDeadlineTimer deadline(steps.busyTimeoutMs);
    int code = SQLITE_OK;
    for (;;) {
        code = sqlite3_backup_step(backup, steps.pages);
        if (code == SQLITE_OK) {
            if (steps.between)
                steps.between();
        } else if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && !deadline.hasExpired()) {
            sqlite3_sleep(10);
        } else {
            break;
        }
    }
    const int finished = sqlite3_backup_finish(backup);
    return code == SQLITE_DONE ? finished : code;
}

// Copies the database at fromPath over the one at toPath; empty when it worked, else why not.
QString copyFile(const QString& fromPath, int fromFlags, const QString& toPath, int toFlags,
                 const Steps& steps)
{
    Database from;
    Database to;
    if (const int code = from.open(fromPath, fromFlags); code != SQLITE_OK)
        return reasonOf(code, from.errorText());
    if (const int code = to.open(toPath, toFlags); code != SQLITE_OK)
        return reasonOf(code, to.errorText());
    if (const int code = copyDatabase(from.handle(), to.handle(), steps); code != SQLITE_OK) {
        // The side that failed has the words for it.
        const QString detail =
            sqlite3_errcode(to.handle()) != SQLITE_OK ? to.errorText() : from.errorText();
        return reasonOf(code, detail);
    }
    return {};
}

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// How the file begins and how long it is: not a SQLite file, or one cut short. Empty when it
// may be whole; the checks of the copy tell the rest.
QString headerProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("找不到文件 %1。").arg(QDir::toNativeSeparators(path));
    if (!info.isFile())
        return QStringLiteral("%1 不是文件。").arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 %1：%2。")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("文件是空的，里面没有计划。");
    if (size > kMaxFileBytes)
        return QStringLiteral("文件太大（超过 %1 MB），不是悦时电脑闹钟的计划备份。")
            .arg(kMaxFileBytes >> 20);
    const QByteArray head = file.read(100);
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!magic.startsWith(head.left(16)))
        return QStringLiteral("这不是悦时电脑闹钟的计划表文件（不是 SQLite 数据库）。");
    const QString truncated =
        QStringLiteral("文件不完整，可能没有复制完或下载完：应有 %1 字节，只有 %2 字节。");
    if (head.size() < 100)
        return truncated.arg(QStringLiteral("至少 100")).arg(size);
    const auto byte = [&head](int at) { return quint32(quint8(head[at])); };
    const auto word = [&byte](int at) {
        return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    const quint32 pageSizeField = byte(16) << 8 | byte(17);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const qint64 pages = word(28);
    // The page count in the header holds only when it was written with the change counter.
    if (pages > 0 && word(24) == word(92) && size < pages * pageSize)
        return truncated.arg(pages * pageSize).arg(size);
    return {};
}

// Whether the file's header says it is in WAL mode (its read and write versions).
bool inWalMode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    return head.size() == 20 && (head[18] == 2 || head[19] == 2);
}

// The first column of each row of SQL, as text; the code of the failure, if any, in code.
QStringList texts(sqlite3* db, const char* sql, int& code)
{
    QStringList result;
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const Statement statement(raw);
    if (code != SQLITE_OK)
        return result;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        result << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (code == SQLITE_DONE)
        code = SQLITE_OK;
    return result;
}

// Checks the copy at path, the only connection to it, and leaves it in the form the programs
// keep data.tdb in: rollback journal, the schema's index.
Contents checkCopy(const QString& path)
{
    Contents contents;
    Database db;
    int code = db.open(path, SQLITE_OPEN_READWRITE);
    const auto failed = [&] {
        contents.problem =
            QStringLiteral("无法读取这个文件：%1。").arg(reasonOf(code, db.errorText()));
        return contents;
    };
    if (code != SQLITE_OK)
        return failed();
    // A file from elsewhere: its schema may call no function with side effects.
    texts(db.handle(), "PRAGMA trusted_schema = OFF", code);
    const QStringList integrity = texts(db.handle(), "PRAGMA integrity_check(5)", code);
    if (code != SQLITE_OK)
        return failed();
    if (integrity != QStringList{QStringLiteral("ok")}) {
        contents.problem = QStringLiteral("文件已损坏（完整性检查未通过：%1）。")
                               .arg(integrity.join(QStringLiteral("；")));
        return contents;
    }
    // A copy of a file in WAL mode says so in its header; data.tdb must not switch.
    texts(db.handle(), "PRAGMA journal_mode = DELETE", code);
    if (code != SQLITE_OK)
        return failed();

    const QStringList tables =
        texts(db.handle(),
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'myproject'", code);
    if (code != SQLITE_OK)
        return failed();
    if (tables.isEmpty()) {
        contents.problem =
            QStringLiteral("文件中没有计划表 myproject，不是悦时电脑闹钟的计划备份。");
        return contents;
    }
    const QStringList others = texts(
        db.handle(), "SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view')", code);
    if (code != SQLITE_OK)
        return failed();
    if (!others.isEmpty()) {
        contents.problem =
            QStringLiteral("文件中有触发器或视图（%1），不是悦时电脑闹钟写的计划表。")
                .arg(others.join(QStringLiteral("、")));
        return contents;
    }

    // table_xinfo also lists hidden and generated columns, which a plan table has none of.
    const QStringList columns =
        texts(db.handle(), "SELECT name FROM pragma_table_xinfo('myproject')", code);
    if (code != SQLITE_OK)
        return failed();
    if (columns != PlanTable::columnNames()) {
        QStringList missing;
        for (const QString& name : PlanTable::columnNames()) {
            if (!columns.contains(name))
                missing << name;
        }
        contents.problem =
            missing.isEmpty()
                ? QStringLiteral(
                      "计划表 myproject 的字段与悦时电脑闹钟的不同：应为 %1，文件中为 %2。")
                      .arg(PlanTable::columnNames().join(QStringLiteral("、")),
                           columns.join(QStringLiteral("、")))
                : QStringLiteral("计划表 myproject 缺少字段 %1，不是悦时电脑闹钟的计划表。")
                      .arg(missing.join(QStringLiteral("、")));
        return contents;
    }
    // New rows take their ID from the row ID only when ID is the integer primary key.
    const QStringList key = texts(
        db.handle(),
        "SELECT upper(type) || ':' || pk FROM pragma_table_xinfo('myproject') WHERE name = 'ID'",
        code);
    if (code != SQLITE_OK)
        return failed();
    if (key != QStringList{QStringLiteral("INTEGER:1")}) {
        contents.problem =
            QStringLiteral("计划表 myproject 的字段 ID 不是整数主键，不是悦时电脑闹钟的计划表。");
        return contents;
    }

    sqlite3_stmt* raw = nullptr;
    code =
        sqlite3_prepare_v2(db.handle(), R"(SELECT "类型", count(*) FROM myproject GROUP BY "类型")",
                           -1, &raw, nullptr);
    const Statement statement(raw);
    if (code != SQLITE_OK)
        return failed();
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        const QString kind =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        const int rows = sqlite3_column_int(raw, 1);
        if (const std::optional<PlanKind> known = planKindFromText(kind))
            contents.kinds[static_cast<int>(*known)] += rows;
        else
            contents.others += rows;
    }
    if (code != SQLITE_DONE)
        return failed();

    // The index the agent finds each second's rows by, should the file lack it.
    texts(db.handle(), R"(CREATE INDEX IF NOT EXISTS myproject_time ON myproject ("时间"))", code);
    if (code != SQLITE_OK)
        return failed();
    contents.usable = true;
    return contents;
}

// A copy of source at stagePath, checked: the copy, not the file, is what a restore puts in
// place, so the file changing after the check changes nothing.
Contents stage(const QString& source, const QString& stagePath)
{
    Contents contents;
    if (const QString problem = headerProblem(source); !problem.isEmpty()) {
        contents.problem = problem;
        return contents;
    }
    // SQLite reading a file in WAL mode would leave its -shm and -wal files beside it, in the
    // user's folder: such a file is copied as it lies, with its WAL, and read here.
    QString failure;
    if (inWalMode(source)) {
        for (const QString suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(source + suffix);
            if ((!suffix.isEmpty() && !file.exists()) || file.copy(stagePath + suffix))
                continue;
            failure = file.errorString();
            break;
        }
    } else {
        failure = copyFile(source, SQLITE_OPEN_READONLY, stagePath,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, {});
    }
    if (!failure.isEmpty()) {
        contents.problem = QStringLiteral("无法读取这个文件：%1。").arg(failure);
        return contents;
    }
    contents = checkCopy(stagePath);
    if (contents.usable) {
        // The indexes the programs add when they open the table, made here in one go.
        try {
            PlanTable table(stagePath);
        } catch (const PlanTableError& error) {
            contents.usable = false;
            contents.problem = error.message();
        }
    }
    return contents;
}

// Copies the table to destination through a file beside it that takes its name only once
// complete; empty when it worked, else why not.
QString writeCopy(const QString& tablePath, const QString& destination, const Steps& steps)
{
    if (!QFileInfo(tablePath).isFile())
        return QStringLiteral("找不到计划表 %1").arg(QDir::toNativeSeparators(tablePath));
    const QFileInfo target(destination);
    if (target.isDir())
        return QStringLiteral("%1 是一个文件夹").arg(QDir::toNativeSeparators(destination));
    if (target.exists() && canonical(destination) == canonical(tablePath))
        return QStringLiteral("不能把计划表备份到它自己，请另选一个文件");

    // Beside the destination, so that the rename that completes it stays on one disk.
    QString temporary;
    {
        QTemporaryFile file(
            target.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        file.setAutoRemove(false);
        if (!file.open())
            return QStringLiteral("无法在文件夹 %1 中写入文件（%2）")
                .arg(QDir::toNativeSeparators(target.absolutePath()), file.errorString());
        temporary = file.fileName();
    }
    if (const QString failure = copyFile(tablePath, SQLITE_OPEN_READWRITE, temporary,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, steps);
        !failure.isEmpty()) {
        removeDatabaseFiles(temporary);
        return failure;
    }
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(destination).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeDatabaseFiles(temporary);
        return QStringLiteral("无法写入 %1（%2）")
            .arg(QDir::toNativeSeparators(destination), reason);
    }
    return {};
}

template <typename T, typename Work> QFuture<T> inBackground(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

int Contents::total() const
{
    int sum = others;
    for (int rows : kinds)
        sum += rows;
    return sum;
}

QString Contents::summary() const
{
    if (total() == 0)
        return QStringLiteral("该文件没有计划。");
    const std::pair<PlanKind, const char*> lists[] = {{PlanKind::Reminder, "闹钟"},
                                                      {PlanKind::Shutdown, "定时关机"},
                                                      {PlanKind::Launch, "定时打开"},
                                                      {PlanKind::Countdown, "倒计时"}};
    QStringList parts;
    for (const auto& [kind, name] : lists)
        parts << QStringLiteral("%1 %2 个").arg(QString::fromUtf8(name)).arg(count(kind));
    if (others > 0)
        parts << QStringLiteral("无法识别的 %1 个").arg(others);
    return QStringLiteral("该文件有 %1 个计划：%2。")
        .arg(total())
        .arg(parts.join(QStringLiteral("，")));
}

Outcome backup(const QString& tablePath, const QString& destination, const Steps& steps)
{
    if (const QString failure = writeCopy(tablePath, destination, steps); !failure.isEmpty())
        return {false, QStringLiteral("没有备份：%1。").arg(failure)};
    return {true,
            QStringLiteral("已把全部计划备份到 %1。").arg(QDir::toNativeSeparators(destination))};
}

Contents inspect(const QString& path)
{
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        Contents contents;
        contents.problem = QStringLiteral("无法建立临时文件夹：%1。").arg(folder.errorString());
        return contents;
    }
    return stage(path, folder.filePath(QStringLiteral("plans.tdb")));
}

Outcome restore(const QString& source, const QString& tablePath, const Steps& steps)
{
    if (!QFileInfo(tablePath).isFile())
        return {
            false,
            QStringLiteral("没有恢复：找不到计划表 %1。").arg(QDir::toNativeSeparators(tablePath))};
    const QTemporaryDir folder;
    if (!folder.isValid())
        return {false,
                QStringLiteral("没有恢复：无法建立临时文件夹（%1）。").arg(folder.errorString())};
    const QString staged = folder.filePath(QStringLiteral("plans.tdb"));
    const Contents contents = stage(source, staged);
    if (!contents.usable)
        return {false, QStringLiteral("没有恢复，现有计划不变。%1").arg(contents.problem)};

    const QString replaced = tablePath + kReplacedSuffix;
    const QString replacedName = QFileInfo(replaced).fileName();
    if (const QString failure = writeCopy(tablePath, replaced, {}); !failure.isEmpty())
        return {false, QStringLiteral("没有恢复，现有计划不变：无法把现有计划保存为 %1（%2）。")
                           .arg(replacedName, failure)};

    if (const QString failure =
            copyFile(staged, SQLITE_OPEN_READONLY, tablePath, SQLITE_OPEN_READWRITE, steps);
        !failure.isEmpty())
        return {false, QStringLiteral("没有恢复，现有计划不变：%1。").arg(failure)};
    return {true, QStringLiteral("已恢复 %1 个计划。原来的计划保存在 %2 中。")
                      .arg(contents.total())
                      .arg(QDir::toNativeSeparators(replaced))};
}

QFuture<Outcome> backupInBackground(const QString& tablePath, const QString& destination)
{
    return inBackground<Outcome>(
        [tablePath, destination] { return backup(tablePath, destination); });
}

QFuture<Contents> inspectInBackground(const QString& path)
{
    return inBackground<Contents>([path] { return inspect(path); });
}

QFuture<Outcome> restoreInBackground(const QString& source, const QString& tablePath)
{
    return inBackground<Outcome>([source, tablePath] { return restore(source, tablePath); });
}

} // namespace PlanBackup
