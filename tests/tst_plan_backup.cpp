/*
 * Exercises PlanBackup's backup, restore and inspect against a SQLite plan table that init()
 * rebuilds with 200 rows in a fresh temporary folder before every test and every data row. Each
 * test plays the other program in one of two ways: a Connection runs raw SQL to hold locks, or a
 * PlanTable named agent changes rows and detects outside change. It then compares the outcome's
 * done flag and message with the copy's rows, the table's bytes and the sorted file list of the
 * folder. fillTable, runSql and writeBytes build good and bad input files; rowsOf and filesIn read
 * the results back.
 */
#include "plan_backup.h"
#include "plan_table.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

using namespace PlanTexts;

namespace {

// Truncate makes a shorter write replace the whole old file rather than overlay its start.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The QFile closes when it goes out of scope, so the bytes are in the file once the helper
    // returns and a later reader sees all of them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A connection of its own to the file at path, as another program holds one.
class Connection
{
  public:
    // A UUID name keeps each Connection's entry in Qt's named-connection registry apart from the
    // others and from those PlanTable opens. The 5000 ms busy timeout makes SQLite wait for
    // another connection's lock rather than fail at once.
    explicit Connection(const QString& path) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    // database(m_name, false) fetches the handle without reopening it. The temporary it returns is
    // gone by the end of that statement, so removeDatabase finds no copy still in use.
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The first column of the first row, as text.
    QString run(const QString& sql)
    {
        // A failing statement is only warned about, and the test goes on. Statements that return
        // no row, such as BEGIN or DELETE, yield an empty string.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return query.next() ? query.value(0).toString() : QString();
    }

  private:
    QString m_name;
};

void runSql(const QString& path, const QStringList& statements)
{
    Connection connection(path);
    for (const QString& sql : statements)
        connection.run(sql);
}

// Reads through PlanTable, the same class the programs use, so rows from a copy and from the table
// compare as PlanRecord lists.
QList<PlanRecord> rowsOf(const QString& path)
{
    return PlanTable(path).rows();
}

// For i = 3 the piece "第 3 个计划 " is 8 characters and 16 UTF-8 bytes, so each row's content is
// about 320 bytes and 200 rows come to roughly 64 KB.
QString contentOf(int i)
{
    // Long enough that the table spans many pages.
    return QStringLiteral("第 %1 个计划 ").arg(i).repeated(20);
}

// A table at path with rows of every kind; reminders carry WHICH in their text. One
// transaction: a commit each would wait for the disk hundreds of times.
void fillTable(const QString& path, int rows, const QString& which)
{
    // The file is created only when absent, so rows can be added to a file a test has already set
    // to WAL mode or to smaller pages.
    if (!QFile::exists(path))
        createPlanTableFile(path);
    // The connection gets a fresh name for the same reason as in Connection.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block destroys db and the prepared query before removeDatabase runs, so the
        // registry holds no handle still in use when the entry is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        // The statement is prepared once and rebound for each row. The seven placeholders follow
        // the column list in order.
        QVERIFY(insert.prepare(QStringLiteral(
            R"(INSERT INTO myproject ("类型", "星期", "日期", "时间", "路径", "内容", "备注") VALUES (?, ?, ?, ?, ?, ?, ?))")));
        // Kinds cycle with i % 4, so 200 rows give 50 of each. Seven rows give reminder, shutdown,
        // launch, countdown, reminder, shutdown, launch.
        const QString kinds[] = {kReminder, kShutdown, kLaunch, kCountdown};
        for (int i = 0; i < rows; ++i) {
            // The minutes come from i % 60, padded to two digits: i = 65 gives "8:05:00".
            // Prefixing which to the content keeps rows from different fillTable calls apart, for
            // example 现有 in data.tdb and 备份 in a backup source.
            const QVariantList values{
                kinds[i % 4],
                kNone,
                kNone,
                QStringLiteral("8:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                QStringLiteral("/music/a.mp3"),
                which + contentOf(i),
                kDaily};
            // The values are bound by position 0 to 6, matching the placeholders.
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    PlanTable opened(path); // with the indexes the programs add
}

// Hidden files are listed too and the list is sorted by name. A leftover -journal, -wal or
// temporary file therefore shows up, and two listings compare in a stable order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test gets its own QTemporaryDir. Replacing the unique_ptr in init() destroys the previous
// folder, together with its contents.
class TestPlanBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of data.tdb in the current test's folder.
    QString m_table;

    QString path(const QString& name) const { return m_dir->filePath(name); }

  private slots:
    // QTest calls init() before every test function and every data row, so each case starts from
    // the same 200-row table.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_table = path(QStringLiteral("data.tdb"));
        fillTable(m_table, 200, QStringLiteral("现有"));
    }

    // The agent deletes a fired row, adds or edits one while the copy is made a page at a time:
    // the copy is the table after that change, whole, never a mixture.
    void backupSeesChangesBetweenSteps_data()
    {
        // atStep is the call of the between hook at which the change is made.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("atStep");
        QTest::newRow("no change") << "none" << 1;
        QTest::newRow("fired row deleted after the first page") << "delete" << 1;
        QTest::newRow("fired row deleted near the end") << "delete" << 20;
        QTest::newRow("row added midway") << "append" << 8;
        QTest::newRow("row edited midway") << "update" << 8;
    }

    // With pages = 1 the copy advances one page per step, and between runs the agent's change at
    // the chosen step. The copy must then match the table as it stands after the backup, not the
    // rows read before.
    void backupSeesChangesBetweenSteps()
    {
        QFETCH(QString, change);
        QFETCH(int, atStep);
        PlanTable agent(m_table);
        const QList<PlanRecord> before = agent.rows();
        int steps = 0;
        PlanBackup::Steps stepwise;
        stepwise.pages = 1;
        // steps counts every call of between. Only the call numbered atStep acts, so each case
        // makes exactly one change.
        stepwise.between = [&] {
            if (++steps != atStep)
                return;
            if (change == QLatin1String("delete")) {
                // before[100] and before[150] lie in the middle of the 200 rows, so the change
                // falls on pages the copy has or has not yet read, depending on atStep.
                QVERIFY(agent.remove(before[100].id));
            } else if (change == QLatin1String("append")) {
                agent.append(makeRecord(kReminder, kOnce, QStringLiteral("9:00:00"),
                                        QStringLiteral("2026-12-14")));
            } else if (change == QLatin1String("update")) {
                PlanRecord edited = before[150];
                edited.content = QStringLiteral("改过的");
                QVERIFY(agent.update(edited));
            }
        };
        const QString copy = path(QStringLiteral("备份.tdb"));
        const PlanBackup::Outcome outcome = PlanBackup::backup(m_table, copy, stepwise);
        QVERIFY2(outcome.done, qPrintable(outcome.message));
        // Unless more steps follow the change, the case would not show a change made in mid-copy.
        // The row with atStep 20, for instance, needs at least 21 calls.
        QVERIFY2(steps > atStep, "the copy took fewer pages than the case needs");
        QVERIFY(PlanBackup::inspect(copy).usable);
        const QList<PlanRecord> after = agent.rows();
        QCOMPARE(rowsOf(copy), after);
        // This proves the change really happened; with "none", after equals before.
        if (change != QLatin1String("none"))
            QVERIFY(after != before);
        // Only the table and its copy may remain, with no journal or temporary file beside them.
        QCOMPARE(filesIn(m_dir->path()),
                 QStringList({QStringLiteral("data.tdb"), QStringLiteral("备份.tdb")}));
    }

    // The agent's write transaction outlasts the wait: nothing is written, an older backup stays.
    void backupGivesUpOnALockHeldTooLong_data()
    {
        // The second row first puts a file of five bytes where the backup would go.
        QTest::addColumn<bool>("olderBackup");
        QTest::newRow("new file") << false;
        QTest::newRow("older backup there") << true;
    }

    void backupGivesUpOnALockHeldTooLong()
    {
        // The file list is taken after the older backup is written, so it counts as part of the
        // folder that must stay unchanged.
        QFETCH(bool, olderBackup);
        const QString copy = path(QStringLiteral("备份.tdb"));
        if (olderBackup)
            writeBytes(copy, "older");
        const QStringList files = filesIn(m_dir->path());
        Connection agent(m_table);
        // BEGIN EXCLUSIVE takes the lock at once, so the backup cannot even read the table.
        agent.run(QStringLiteral("BEGIN EXCLUSIVE"));
        PlanBackup::Steps steps;
        // The wait is shortened to 300 ms so the case gives up quickly.
        steps.busyTimeoutMs = 300;
        const PlanBackup::Outcome outcome = PlanBackup::backup(m_table, copy, steps);
        // The rollback comes only after backup has returned, so the lock lasts through the whole
        // wait.
        agent.run(QStringLiteral("ROLLBACK"));
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.message.contains(QStringLiteral("一直被另一个程序占用")),
                 qPrintable(outcome.message));
        // A refused backup leaves neither a new file nor a partial copy in the folder.
        QCOMPARE(filesIn(m_dir->path()), files);
        if (olderBackup)
            QCOMPARE(fileBytes(copy), QByteArray("older"));
    }

    // A lock let go while the copy waits for it: the copy goes on.
    void backupWaitsForALockLetGo()
    {
        // The copy runs on another thread while this thread holds and then releases the lock.
        const QString copy = path(QStringLiteral("备份.tdb"));
        QFutureWatcher<PlanBackup::Outcome> watcher;
        {
            // The block closes the agent's connection before waitForFinished, so nothing from it
            // is still open while the copy finishes.
            Connection agent(m_table);
            agent.run(QStringLiteral("BEGIN EXCLUSIVE"));
            agent.run(QStringLiteral(R"(DELETE FROM myproject WHERE "ID" = 1)"));
            // The background backup starts while the lock is held. The COMMIT below releases it,
            // either before the copy first tries or while the copy waits.
            watcher.setFuture(PlanBackup::backupInBackground(m_table, copy));
            agent.run(QStringLiteral("COMMIT"));
        }
        watcher.waitForFinished();
        QVERIFY2(watcher.result().done, qPrintable(watcher.result().message));
        QCOMPARE(rowsOf(copy), rowsOf(m_table));
        // 199 is the 200 rows from init less the row deleted under the lock, so the copy read the
        // table after the commit.
        QCOMPARE(rowsOf(copy).size(), 199);
    }

    void backupRefusesWhereItCannotWrite_data()
    {
        // destination is a name under the test folder; why is a fragment the refusal message must
        // contain.
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("why");
        QTest::newRow("the table itself") << "data.tdb"
                                          << "备份到它自己";
        // "." resolves to the test folder itself.
        QTest::newRow("a folder") << "."
                                  << "是一个文件夹";
        QTest::newRow("a missing folder") << "没有的文件夹/备份.tdb"
                                          << "无法在文件夹";
    }

    // A refusal must leave the table's bytes and the folder's file list exactly as they were.
    void backupRefusesWhereItCannotWrite()
    {
        QFETCH(QString, destination);
        QFETCH(QString, why);
        const QByteArray table = fileBytes(m_table);
        const QStringList files = filesIn(m_dir->path());
        const PlanBackup::Outcome outcome = PlanBackup::backup(m_table, path(destination));
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.message.startsWith(QStringLiteral("没有备份：")) &&
                     outcome.message.contains(why),
                 qPrintable(outcome.message));
        QCOMPARE(fileBytes(m_table), table);
        QCOMPARE(filesIn(m_dir->path()), files);
    }

    // Files that are no plan table are refused, by inspect() and by restore() alike, and the
    // table, its .bak and the folder stay as they were.
    void restoreRefusesBadFiles_data()
    {
        // kind selects how the bad file is built; "missing" has no branch below, so no file is
        // made at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty file") << "empty"
                                    << "文件是空的";
        QTest::newRow("text file") << "text"
                                   << "不是 SQLite 数据库";
        QTest::newRow("cut within the header") << "header"
                                               << "文件不完整";
        QTest::newRow("truncated backup") << "truncated"
                                          << "文件不完整";
        QTest::newRow("too large") << "large"
                                   << "文件太大";
        QTest::newRow("another table") << "other table"
                                       << "没有计划表 myproject";
        QTest::newRow("missing column") << "missing column"
                                        << "缺少字段 备注";
        QTest::newRow("extra column") << "extra column"
                                      << "字段与悦时电脑闹钟的不同";
        QTest::newRow("ID not the key") << "text id"
                                        << "不是整数主键";
        QTest::newRow("trigger") << "trigger"
                                 << "触发器";
        QTest::newRow("damaged pages") << "damaged"
                                       << "损坏";
        QTest::newRow("no such file") << "missing"
                                      << "找不到文件";
    }

    // good.tdb, with 300 rows, supplies the bytes for the damaged variants. It is removed before
    // the snapshots, so the folder then holds only data.tdb and the bad file.
    void restoreRefusesBadFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString file = path(QStringLiteral("恢复用.tdb"));
        const QString good = path(QStringLiteral("good.tdb"));
        fillTable(good, 300, QStringLiteral("备份"));
        // These are six of the seven plan columns, without 备注. The schema cases below add or
        // change columns on top of them.
        const QString columns = QStringLiteral(
            R"("类型" TEXT, "星期" TEXT, "日期" TEXT, "时间" TEXT, "路径" TEXT, "内容" TEXT)");
        if (kind == QLatin1String("empty")) {
            writeBytes(file, {});
        } else if (kind == QLatin1String("text")) {
            writeBytes(file, QStringLiteral("类型,时间\n提醒,8:00:00\n").toUtf8());
        } else if (kind == QLatin1String("header")) {
            // 60 bytes stop inside the 100-byte SQLite file header.
            writeBytes(file, fileBytes(good).left(60));
        } else if (kind == QLatin1String("truncated")) {
            const QByteArray bytes = fileBytes(good);
            // Keeps the first half of a valid file, so the header is intact but the pages it
            // declares are missing.
            writeBytes(file, bytes.left(bytes.size() / 2));
        } else if (kind == QLatin1String("large")) {
            QVERIFY(QFile::copy(good, file));
            // One byte over the limit, so the size check alone must refuse the file.
            QVERIFY(QFile::resize(file, PlanBackup::kMaxFileBytes + 1)); // sparse: no disk used
        } else if (kind == QLatin1String("other table")) {
            // A valid SQLite file that simply has no myproject table.
            runSql(file, {QStringLiteral("CREATE TABLE plans (a TEXT)"),
                          QStringLiteral("INSERT INTO plans VALUES ('x')")});
        } else if (kind == QLatin1String("missing column")) {
            runSql(file, {QStringLiteral(R"(CREATE TABLE myproject ("ID" INTEGER PRIMARY KEY, %1))")
                              .arg(columns)});
        } else if (kind == QLatin1String("extra column")) {
            runSql(
                file,
                {QStringLiteral(
                     R"(CREATE TABLE myproject ("ID" INTEGER PRIMARY KEY, %1, "备注" TEXT, "颜色" TEXT))")
                     .arg(columns)});
        } else if (kind == QLatin1String("text id")) {
            // ID is TEXT here instead of INTEGER PRIMARY KEY; all seven expected columns are
            // present.
            runSql(file, {QStringLiteral(R"(CREATE TABLE myproject ("ID" TEXT, %1, "备注" TEXT))")
                              .arg(columns)});
        } else if (kind == QLatin1String("trigger")) {
            // A complete, valid plan table, except for a trigger that turns each delete into a
            // no-op.
            QFile::copy(good, file);
            runSql(file, {QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON myproject BEGIN "
                                         "SELECT RAISE(IGNORE); END")});
        } else if (kind == QLatin1String("damaged")) {
            QByteArray bytes = fileBytes(good);
            // A byte is overwritten every 97 bytes from offset 12288 up to 4096 bytes before the
            // end. The start of the file stays as it was in the good table.
            for (int at = 4096 * 3; at < bytes.size() - 4096; at += 97)
                bytes[at] = char(0xA5);
            writeBytes(file, bytes);
        }
        QFile::remove(good);

        // Snapshots are taken after the bad file exists, so only the restore's effect is compared.
        const QByteArray table = fileBytes(m_table);
        const QStringList files = filesIn(m_dir->path());
        const PlanBackup::Contents contents = PlanBackup::inspect(file);
        QVERIFY(!contents.usable);
        QVERIFY2(contents.problem.contains(why), qPrintable(contents.problem));

        // The agent opens the table before the restore. The final changedElsewhere check proves
        // the refused restore did nothing that PlanTable would notice.
        PlanTable agent(m_table);
        const PlanBackup::Outcome outcome = PlanBackup::restore(file, m_table);
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.message.startsWith(QStringLiteral("没有恢复")) &&
                     outcome.message.contains(why),
                 qPrintable(outcome.message));
        QCOMPARE(fileBytes(m_table), table);
        QCOMPARE(filesIn(m_dir->path()), files);
        QVERIFY(!agent.changedElsewhere());
    }

    // A good file replaces the rows while the agent holds the table open; the agent sees the new
    // rows, the old ones are in data.tdb.bak, and data.tdb keeps its journal.
    void restoreReplacesTheRows_data()
    {
        // form selects how the restore source is built; every form ends with 7 rows.
        QTest::addColumn<QString>("form");
        QTest::newRow("backup of this program") << "backup";
        QTest::newRow("table in WAL mode") << "wal";
        QTest::newRow("table in WAL mode, rows in its WAL") << "wal open";
        QTest::newRow("smaller pages") << "pages";
        QTest::newRow("older .bak replaced") << "older bak";
        QTest::newRow("data.tdb.bak itself") << "bak";
    }

    void restoreReplacesTheRows()
    {
        QFETCH(QString, form);
        // data.tdb.bak is where the restore must leave the table's old rows.
        const QString bak = m_table + QStringLiteral(".bak");
        QString source = path(QStringLiteral("备份.tdb"));
        // Stays null except in "wal open", where it keeps a connection on the source alive through
        // the restore.
        std::unique_ptr<Connection> writer;
        if (form == QLatin1String("backup")) {
            const QString other = path(QStringLiteral("other.tdb"));
            fillTable(other, 7, QStringLiteral("备份"));
            // A source written by PlanBackup itself, from a separate 7-row table.
            QVERIFY(PlanBackup::backup(other, source).done);
            QFile::remove(other);
        } else if (form == QLatin1String("wal") || form == QLatin1String("pages")) {
            // The file is set up first, so fillTable only appends to it and keeps its journal mode
            // or page size.
            createPlanTableFile(source);
            if (form == QLatin1String("wal"))
                runSql(source, {QStringLiteral("PRAGMA journal_mode = WAL")});
            else
                runSql(source,
                       {QStringLiteral("PRAGMA page_size = 1024"), QStringLiteral("VACUUM")});
            fillTable(source, 7, QStringLiteral("备份"));
            // Confirms the setting stuck before the restore is tried.
            if (form == QLatin1String("wal"))
                QCOMPARE(Connection(source).run(QStringLiteral("PRAGMA journal_mode")),
                         QStringLiteral("wal"));
            else
                QCOMPARE(Connection(source).run(QStringLiteral("PRAGMA page_size")),
                         QStringLiteral("1024"));
        } else if (form == QLatin1String("wal open")) {
            // Another program holds it open: its last rows are in the WAL alone.
            createPlanTableFile(source);
            // Autocheckpoint off plus this connection staying open keep SQLite from folding the
            // WAL back into the main file when fillTable's connection closes.
            writer = std::make_unique<Connection>(source);
            writer->run(QStringLiteral("PRAGMA journal_mode = WAL"));
            writer->run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            writer->run(QStringLiteral("SELECT count(*) FROM myproject")); // the WAL stays open
            fillTable(source, 7, QStringLiteral("备份"));
            // A non-empty -wal proves the source's rows are not all in the main file, so the rows
            // check below passes only if the restore also gets the rows held in the WAL.
            QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);
        } else if (form == QLatin1String("older bak")) {
            fillTable(source, 7, QStringLiteral("备份"));
            // The old .bak holds five junk bytes and must be replaced by the table's old rows.
            writeBytes(bak, "older");
        } else if (form == QLatin1String("bak")) {
            // Here the restore reads from the very file it is expected to overwrite with the old
            // rows.
            source = bak;
            fillTable(source, 7, QStringLiteral("备份"));
        }
        const QList<PlanRecord> restored = rowsOf(source);
        // The bytes are taken after rowsOf has opened the source, so the later comparison sees
        // only what restore itself does.
        const QByteArray sourceBytes = fileBytes(source);
        QCOMPARE(restored.size(), 7);

        PlanTable agent(m_table);
        const QList<PlanRecord> old = agent.rows();
        // Baseline: before the restore the agent sees no outside change.
        QVERIFY(!agent.changedElsewhere());
        const PlanBackup::Outcome outcome = PlanBackup::restore(source, m_table);
        QVERIFY2(outcome.done, qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QStringLiteral("已恢复 7 个计划")),
                 qPrintable(outcome.message));

        // The agent, still holding its handle, must notice that the table was replaced.
        QVERIFY(agent.changedElsewhere());
        QCOMPARE(agent.rows(), restored);
        // The .bak holds the 200 rows from init, and is itself a file inspect accepts.
        QCOMPARE(rowsOf(bak), old);
        QVERIFY(PlanBackup::inspect(bak).usable);
        // data.tdb stays in rollback-journal mode even when the source used WAL.
        QCOMPARE(Connection(m_table).run(QStringLiteral("PRAGMA journal_mode")),
                 QStringLiteral("delete"));
        QCOMPARE(Connection(m_table).run(QStringLiteral("PRAGMA integrity_check")),
                 QStringLiteral("ok"));
        // The agent finds each second's rows by the schema's index.
        QCOMPARE(
            Connection(m_table).run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type "
                                                   "= 'index' AND name = 'myproject_time'")),
            QStringLiteral("1"));
        // The file restored from is as it was, and nothing was added beside it.
        if (form != QLatin1String("bak") && !writer) {
            QVERIFY(!QFile::exists(source + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(source + QStringLiteral("-shm")));
            QCOMPARE(fileBytes(source), sourceBytes);
        }
        QVERIFY(!QFile::exists(m_table + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(m_table + QStringLiteral("-journal")));
        // New rows follow the restored ones.
        const qint64 id = agent.append(makeRecord(kReminder, kDaily, QStringLiteral("7:00:00")));
        // The new ID is above the largest restored one, so IDs continue after the restored rows
        // rather than reusing them.
        QVERIFY(id > restored.last().id);
    }

    // The agent writes the table while the restore waits to replace it: the restore gives up
    // and the table keeps the agent's row.
    void restoreGivesUpOnALockHeldTooLong()
    {
        const QString source = path(QStringLiteral("备份.tdb"));
        fillTable(source, 7, QStringLiteral("备份"));
        Connection agent(m_table);
        // BEGIN IMMEDIATE takes SQLite's write lock at once while other connections can still
        // read. The restore can therefore read the table but cannot replace it.
        agent.run(QStringLiteral("BEGIN IMMEDIATE"));
        agent.run(QStringLiteral(R"(DELETE FROM myproject WHERE "ID" = 1)"));
        PlanBackup::Steps steps;
        steps.busyTimeoutMs = 300;
        const PlanBackup::Outcome outcome = PlanBackup::restore(source, m_table, steps);
        // The commit comes after the restore has given up, and it still succeeds, so the agent's
        // deletion stands.
        agent.run(QStringLiteral("COMMIT"));
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.message.contains(QStringLiteral("一直被另一个程序占用")),
                 qPrintable(outcome.message));
        // 199 rows means the table kept the agent's deletion and no restored rows.
        QCOMPARE(rowsOf(m_table).size(), 199);
    }

    void inspectCountsKinds_data()
    {
        // kinds holds one kind text per row to append; summary is the exact text inspect must
        // give.
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << QStringList() << "该文件没有计划。";
        QTest::newRow("every kind")
            << QStringList{kReminder, kReminder, kShutdown, kLaunch, kLaunch, kLaunch, kCountdown}
            << "该文件有 7 个计划：闹钟 2 个，定时关机 1 个，定时打开 3 个，倒计时 1 个。";
        // 闹铃 matches none of the known kinds, so it is counted apart. In this case the summary
        // also lists the known kinds that have 0 rows.
        QTest::newRow("unknown kind") << QStringList{kReminder, QStringLiteral("闹铃")}
                                      << "该文件有 2 个计划：闹钟 1 个，定时关机 0 个，定时打开 0 "
                                         "个，倒计时 0 个，无法识别的 1 个。";
    }

    void inspectCountsKinds()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QString, summary);
        const QString file = path(QStringLiteral("备份.tdb"));
        // The block closes the PlanTable before the bytes are taken, so the snapshot includes
        // every appended row.
        createPlanTableFile(file);
        {
            PlanTable table(file);
            for (const QString& kind : kinds)
                table.append(makeRecord(kind, kDaily, QStringLiteral("8:00:00")));
        }
        const QByteArray bytes = fileBytes(file);
        const PlanBackup::Contents contents = PlanBackup::inspect(file);
        QVERIFY2(contents.usable, qPrintable(contents.problem));
        // total() counts every row, including any with an unrecognized kind.
        QCOMPARE(contents.total(), kinds.size());
        QCOMPARE(contents.summary(), summary);
        // inspect must read without changing the file.
        QCOMPARE(fileBytes(file), bytes);
    }
};

QTEST_GUILESS_MAIN(TestPlanBackup)
#include "tst_plan_backup.moc"
