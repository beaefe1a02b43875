/*
 * A Qt Test suite that checks PlanTable against a fresh table file for each test, because init
 * recreates the file before every test function and data row. Tests open one or more PlanTable
 * connections on that path and check appending, lookups, row order, detection of other
 * connections' changes, all-or-none imports, two writers on separate threads, refusal of damaged
 * or missing files, and the day-based row picks against canFallDueOn. The helpers in the anonymous
 * namespace hash the file, overwrite it, or run raw SQL on it outside PlanTable, so tests can
 * damage it or add triggers. Each data-driven test pairs a _data slot that builds named rows with
 * a slot that fetches them by column name.
 */
#include "holiday_calendar.h"
#include "plan_matching.h"
#include "plan_table.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace PlanTexts;

// Registers PlanRecord with the meta-type system so it can serve as a QTest data column type
// through addColumn<PlanRecord> and QFETCH.
Q_DECLARE_METATYPE(PlanRecord)

namespace {

// Returns the SHA-256 of the file's full contents, or an empty array when the file cannot be
// opened; tests compare it before and after an action to show the file was not written.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Replaces the file's contents with the given bytes, since WriteOnly truncates; with an empty
// array this leaves a zero-length file.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Runs one SQL statement on the file through its own named SQLite connection, bypassing PlanTable;
// opening a path with no file makes SQLite create one, which lets tests build tables of the wrong
// shape.
void runSql(const QString& path, const QString& sql)
{
    {
        // The handle lives in an inner block so that it is destroyed before removeDatabase below;
        // the name is then free again for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace

// Each private slot is one test; init runs before each of them, and before each data row of a
// data-driven test.
class TestPlanTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the table file inside the temporary directory, shared by every connection a test
    // opens.
    QString m_path;

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("data.tdb"));
        // Removing the file first means createPlanTableFile starts from nothing, so no rows from
        // the previous test remain.
        QFile::remove(m_path);
        createPlanTableFile(m_path);
    }

    // What the programs ask when the file changed: only another's commit or a new file counts.
    void changedElsewhereCountsOnlyOthers_data()
    {
        // The writer column selects who changes the file between opening the table and asking;
        // changed is the answer changedElsewhere must give.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nobody") << "none" << false;
        QTest::newRow("this connection") << "self" << false;
        QTest::newRow("another connection") << "other" << true;
        QTest::newRow("file replaced") << "replace" << true;
    }

    void changedElsewhereCountsOnlyOthers()
    {
        QFETCH(QString, writer);
        QFETCH(bool, changed);
        // The table is opened before any write, so its first changedElsewhere call judges against
        // the state it saw when it opened.
        PlanTable table(m_path);
        if (writer == QLatin1String("self")) {
            table.append(makeRecord(kReminder, kDaily, QStringLiteral("8:00:00")));
        } else if (writer == QLatin1String("other")) {
            // A temporary PlanTable is a second connection on the same file, so this commit comes
            // from another connection.
            PlanTable(m_path).append(makeRecord(kReminder, kDaily, QStringLiteral("8:00:00")));
        } else if (writer == QLatin1String("replace")) {
            // Builds a separate file holding one row, then deletes the original and renames the
            // new file into place, so the path now names a different file.
            const QString restored = m_dir.filePath(QStringLiteral("restored.tdb"));
            QFile::remove(restored);
            createPlanTableFile(restored);
            PlanTable(restored).append(makeRecord(kLaunch, kDaily, QStringLiteral("8:00:00")));
            QVERIFY(QFile::remove(m_path));
            QVERIFY(QFile::rename(restored, m_path));
        }
        QCOMPARE(table.changedElsewhere(), changed);
        // Asked again without a change in between: nothing new.
        QVERIFY(!table.changedElsewhere());
        // The replaced file is the one read now.
        QCOMPARE(table.rowCount(), writer == QLatin1String("none") ? 0 : 1);
    }

    void appendFindUpdateRemove()
    {
        PlanTable table(m_path);
        // A weekly record with a weekday text, a path and 500 repeated characters of content, to
        // check that every field and long texts survive a round trip.
        const PlanRecord weekly = makeRecord(kReminder, kWeekly, QStringLiteral("8:00:00"),
                                             kNone, QStringLiteral("一"), QStringLiteral("/音乐/a.mp3"),
                                             QString(500, QChar(0x95F9)));
        const qint64 first = table.append(weekly);
        const qint64 second = table.append(weekly);
        QVERIFY(first > 0);
        QVERIFY(second != first); // equal rows are both kept, each with its own ID

        // find returns something that can be dereferenced and tested as a flag; the stored copy
        // must equal the input once it is given the assigned ID.
        PlanRecord stored = *table.find(first);
        PlanRecord expected = weekly;
        expected.id = first;
        QCOMPARE(stored, expected); // long texts are kept whole

        // Switching to daily with no weekday changes two fields at once; update then returns true
        // because a row with this ID exists.
        stored.period = kDaily;
        stored.weekday = kNone;
        QVERIFY(table.update(stored));
        QCOMPARE(*table.find(first), stored);

        QVERIFY(table.remove(first));
        QVERIFY(!table.find(first));
        // Once the row is gone, remove and update on the same ID both return false, and only the
        // duplicate appended second remains.
        QVERIFY(!table.remove(first));
        QVERIFY(!table.update(stored));
        QCOMPARE(table.rowCount(), 1);
    }

    void rowsComeInAppendOrder()
    {
        PlanTable table(m_path);
        table.append(makeRecord(kLaunch, kDaily, QStringLiteral("9:00:00")));
        table.append(makeRecord(kReminder, kOnce, QStringLiteral("8:00:00"), QStringLiteral("2026-12-14")));
        table.append(makeRecord(kShutdown, kDaily, QStringLiteral("8:00:00")));
        table.append(makeRecord(kReminder, kDaily, QStringLiteral("8:00:00")));

        QStringList kinds;
        for (const PlanRecord& row : table.rows())
            kinds << row.kind;
        QCOMPARE(kinds, (QStringList{kLaunch, kReminder, kShutdown, kReminder}));

        // Three rows share the text "8:00:00": the one-off, the shutdown and the last reminder.
        // They must come back in ID order, that is, append order.
        const QList<PlanRecord> due = table.rowsAtTime(QStringLiteral("8:00:00"));
        QCOMPARE(due.size(), 3);
        QVERIFY(due[0].id < due[1].id && due[1].id < due[2].id);
        // Times are matched as exact text, so the zero-padded form finds nothing.
        QVERIFY(table.rowsAtTime(QStringLiteral("08:00:00")).isEmpty());
        // The result is a set, so the reminder kind appearing twice counts once.
        QCOMPARE(table.kindsPresent(), (QSet<QString>{kLaunch, kReminder, kShutdown}));
    }

    void kindsWithRows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty table") << QStringList{} << QStringList{kReminder, kLaunch} << QStringList{};
        QTest::newRow("nothing asked") << QStringList{kReminder} << QStringList{} << QStringList{};
        QTest::newRow("all present")
            << QStringList{kLaunch, kReminder, kLaunch, kCountdown} << QStringList{kReminder, kLaunch}
            << QStringList{kReminder, kLaunch};
        QTest::newRow("some missing")
            << QStringList{kLaunch, kLaunch, kShutdown} << QStringList{kReminder, kShutdown, kCountdown}
            << QStringList{kShutdown};
        // A kind that appears only after several rows of another kind must still be found.
        QTest::newRow("present only late in the table")
            << QStringList{kLaunch, kLaunch, kLaunch, kCountdown} << QStringList{kCountdown, kReminder}
            << QStringList{kCountdown};
        // The whole text must match, not a part of it.
        QTest::newRow("no partial match") << QStringList{kReminder} << QStringList{kReminder.left(1)}
                                          << QStringList{};
    }

    // kindsWithRows returns the subset of the asked kinds that have at least one row, compared
    // here as sets so order and repeats do not matter.
    void kindsWithRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, expected);
        PlanTable table(m_path);
        for (const QString& kind : rows)
            table.append(makeRecord(kind, kDaily, QStringLiteral("8:00:00")));
        QCOMPARE(table.kindsWithRows(QSet<QString>(asked.begin(), asked.end())),
                 QSet<QString>(expected.begin(), expected.end()));
        // Asking changes nothing.
        QCOMPARE(table.rowCount(), rows.size());
    }

    void theOtherProgramsWritesAreSeen()
    {
        // Two connections on one file stand for the two programs; the agent sees config's append
        // without reopening.
        PlanTable agent(m_path);
        PlanTable config(m_path);
        const qint64 id = config.append(makeRecord(kCountdown, kNone, QStringLiteral("8:00:00")));
        QCOMPARE(agent.rowCount(), 1);
        // After reopen, the agent's removal must also be visible to config.
        agent.reopen();
        QVERIFY(agent.remove(id));
        QCOMPARE(config.rowCount(), 0);
    }

    // The agent asks for the rows of a time at each wake-up through one prepared query: it must
    // see the other program's changes, and hold nothing that keeps them from being written.
    void rowsAtTimeSeesWritesAndHoldsNoLock()
    {
        PlanTable agent(m_path);
        PlanTable config(m_path);
        const QString eight = QStringLiteral("8:00:00");
        // The agent's first query runs on an empty table, so each later result must come from a
        // fresh read that includes config's commits in between.
        QVERIFY(agent.rowsAtTime(eight).isEmpty());
        const qint64 first = config.append(makeRecord(kReminder, kDaily, eight));
        QCOMPARE(agent.rowsAtTime(eight).size(), 1);
        config.append(makeRecord(kLaunch, kDaily, eight));
        QCOMPARE(agent.rowsAtTime(eight).size(), 2);
        // A lock left by the query would make these wait out the busy timeout and fail.
        QVERIFY(config.remove(first));
        const QList<PlanRecord> left = agent.rowsAtTime(eight);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().kind, kLaunch);
        // After reopen the query must give the same result on the new connection.
        agent.reopen();
        QCOMPARE(agent.rowsAtTime(eight).size(), 1);
    }

    // An import's rows: all in one commit, or none when one fails.
    void appendAllIsAllOrNone()
    {
        PlanTable table(m_path);
        const QList<PlanRecord> rows{makeRecord(kReminder, kDaily, QStringLiteral("8:00:00")),
                                     makeRecord(kCountdown, kNone, QStringLiteral("9:00:00"), QStringLiteral("2026-12-14"))};
        table.appendAll(rows);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.rows().last().kind, kCountdown);

        // A trigger added outside PlanTable aborts any insert whose 内容 column is 'bad'.
        runSql(m_path, QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON myproject WHEN NEW.\"内容\" = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END"));
        PlanRecord bad = rows.first();
        bad.content = QStringLiteral("bad");
        // The second row of the batch is refused, so appendAll throws and the count stays at 2,
        // which shows the first row's insert was undone as well.
        QVERIFY_THROWS_EXCEPTION(PlanTableError, table.appendAll({rows.first(), bad}));
        QCOMPARE(table.rowCount(), 2);
        // A later append succeeds, so the failed batch did not leave the connection stuck in an
        // unfinished transaction.
        table.append(rows.first()); // the connection is usable again
        QCOMPARE(table.rowCount(), 3);
    }

    void twoConnectionsWriteAtOnce()
    {
        constexpr int kRowsEach = 150;
        std::atomic<int> failures = 0;
        // Builds a thread that opens its own PlanTable and appends kRowsEach rows of one kind.
        auto writer = [&](const QString& kind) {
            // kind is captured by value so the thread does not rely on the lambda's reference
            // parameter after writer returns; failures and the fixture are shared by reference.
            return QThread::create([&, kind] {
                try {
                    PlanTable table(m_path);
                    for (int i = 0; i < kRowsEach; ++i) {
                        // Seconds cycle through i % 60, zero-padded to two digits; for example, i
                        // = 75 gives "8:00:15".
                        table.append(makeRecord(kind, kDaily, QStringLiteral("8:00:%1").arg(i % 60, 2, 10, QLatin1Char('0'))));
                        if (i % 10 == 0)
                            table.rows(); // readers interleave with the other writer
                    }
                } catch (const PlanTableError&) {
                    // Any PlanTableError in either thread is counted, and the test expects none.
                    ++failures;
                }
            });
        };
        std::unique_ptr<QThread> a(writer(kReminder));
        std::unique_ptr<QThread> b(writer(kLaunch));
        a->start();
        b->start();
        // Each thread gets up to 60 seconds to finish before the test fails.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        QCOMPARE(failures.load(), 0);

        PlanTable table(m_path);
        const QList<PlanRecord> rows = table.rows();
        // 300 rows with 300 distinct IDs means no append was lost and no ID was given twice.
        QCOMPARE(rows.size(), 2 * kRowsEach);
        QSet<qint64> ids;
        for (const PlanRecord& row : rows)
            ids.insert(row.id);
        QCOMPARE(ids.size(), 2 * kRowsEach);
    }

    void brokenFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not SQLite") << "garbage";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no table myproject") << "other table";
        QTest::newRow("a column missing") << "seven columns";
        QTest::newRow("columns in another order") << "swapped";
    }

    // Each case leaves a file at m_path that PlanTable must refuse to open, without changing a
    // byte of it.
    void brokenFilesAreRefusedUntouched()
    {
        QFETCH(QString, damage);
        QFile::remove(m_path);
        if (damage == QLatin1String("garbage")) {
            // A 34-byte line repeated 200 times gives 6800 bytes of plain text.
            writeBytes(m_path, QByteArray("this is not a database, just text\n").repeated(200));
        } else if (damage == QLatin1String("empty")) {
            writeBytes(m_path, QByteArray());
        } else if (damage == QLatin1String("other table")) {
            runSql(m_path, QStringLiteral("CREATE TABLE plans (ID INTEGER PRIMARY KEY)"));
        } else if (damage == QLatin1String("seven columns")) {
            // The seven-column case lacks 备注.
            runSql(m_path, QStringLiteral(R"(CREATE TABLE myproject ("ID" INTEGER PRIMARY KEY, "类型", "星期", "日期", "时间", "路径", "内容"))"));
        } else {
            // Eight columns, but with 类型 and 星期 in the reverse order of the seven-column case.
            runSql(m_path, QStringLiteral(R"(CREATE TABLE myproject ("ID" INTEGER PRIMARY KEY, "星期", "类型", "日期", "时间", "路径", "内容", "备注"))"));
        }
        const QByteArray before = fileHash(m_path);
        QVERIFY_THROWS_EXCEPTION(PlanTableError, PlanTable table(m_path));
        QCOMPARE(fileHash(m_path), before);
    }

    void missingFileIsRefusedAndNotCreated()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing/data.tdb"));
        // A path in a directory that does not exist is refused; so is a removed file, and the
        // refusal must not create it.
        QVERIFY_THROWS_EXCEPTION(PlanTableError, PlanTable table(missing));
        QFile::remove(m_path);
        QVERIFY_THROWS_EXCEPTION(PlanTableError, PlanTable table(m_path));
        QVERIFY(!QFile::exists(m_path));
    }

    void fileRemovedWhileOpenIsReportedOnReopen()
    {
        PlanTable table(m_path);
        QFile::remove(m_path);
        // Reopening after the file was deleted under an open connection throws and does not
        // recreate the file.
        QVERIFY_THROWS_EXCEPTION(PlanTableError, table.reopen());
        QVERIFY(!QFile::exists(m_path));
    }

    // Which rows can fall due on a date, and the rows SQLite picks for it: never one less.
    // 2026-10-01 (a Thursday) is a holiday, 2026-10-10 (a Saturday) a day worked in exchange;
    // Saturday and Sunday are not ticked.
    void rowsThatCanFallDueOnADay_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("falls");
        // 2026-10-08 is the Thursday used for most rows; 2026-11-30 is the last day of a 30-day
        // month.
        const QDate thursday(2026, 10, 8);
        const QDate holiday(2026, 10, 1);
        const QDate workedSaturday(2026, 10, 10);
        const QDate november30(2026, 11, 30);
        QTest::newRow("daily") << makeRecord(kReminder, kDaily, "8:00:00") << thursday << true;
        QTest::newRow("weekly, its weekday") << makeRecord(kReminder, kWeekly, "8:00:00", kNone, "四") << thursday << true;
        QTest::newRow("weekly, another") << makeRecord(kReminder, kWeekly, "8:00:00", kNone, "五") << thursday << false;
        QTest::newRow("monthly, its day") << makeRecord(kLaunch, kMonthly, "8:00:00", "8号") << thursday << true;
        QTest::newRow("monthly 30th on the 30th") << makeRecord(kLaunch, kMonthly, "8:00:00", "30号") << november30 << true;
        QTest::newRow("monthly 31st in a 30-day month") << makeRecord(kLaunch, kMonthly, "8:00:00", "31号") << november30 << false;
        QTest::newRow("work day, a Thursday") << makeRecord(kShutdown, kWorkday, "8:00:00") << thursday << true;
        QTest::newRow("work day, a holiday") << makeRecord(kShutdown, kWorkday, "8:00:00") << holiday << false;
        QTest::newRow("work day, a Saturday worked") << makeRecord(kShutdown, kWorkday, "8:00:00") << workedSaturday << true;
        // 2026-10-17 is a Saturday not listed in the calendar, so it is not a worked day.
        QTest::newRow("work day, a Saturday") << makeRecord(kShutdown, kWorkday, "8:00:00") << QDate(2026, 10, 17) << false;
        QTest::newRow("one-off today") << makeRecord(kReminder, kOnce, "8:00:00", "2026-10-8") << thursday << true;
        // A slash-separated, zero-padded date must match the same day as the dash form.
        QTest::newRow("one-off today, from Windows") << makeRecord(kReminder, kOnce, "8:00:00", "2026/10/08") << thursday << true;
        // Whatever the date's text is wrapped in, the rule reads it: the pick must too.
        QTest::newRow("one-off today, spaces around") << makeRecord(kReminder, kOnce, "8:00:00", " 2026-10-8 ") << thursday << true;
        QTest::newRow("one-off today, a tab before") << makeRecord(kReminder, kOnce, "8:00:00", "\t2026-10-8") << thursday << true;
        QTest::newRow("one-off today, CR LF after") << makeRecord(kReminder, kOnce, "8:00:00", "2026-10-8\r\n") << thursday << true;
        QTest::newRow("countdown today, a form feed and a vertical tab") << makeRecord(kCountdown, kNone, "8:00:00", "\f2026-10-08\v") << thursday << true;
        QTest::newRow("one-off yesterday") << makeRecord(kReminder, kOnce, "8:00:00", "2026-10-7") << thursday << false;
        QTest::newRow("one-off tomorrow") << makeRecord(kReminder, kOnce, "8:00:00", "2026-10-9") << thursday << false;
        QTest::newRow("countdown today") << makeRecord(kCountdown, kNone, "8:00:00", "2026-10-8") << thursday << true;
        QTest::newRow("countdown with a period") << makeRecord(kCountdown, kDaily, "8:00:00", "2026-10-9") << thursday << false;
        // A period text that none of the known period constants match.
        QTest::newRow("unknown period") << makeRecord(kReminder, QStringLiteral("每年"), "8:00:00") << thursday << false;
    }

    void rowsThatCanFallDueOnADay()
    {
        QFETCH(PlanRecord, row);
        QFETCH(QDate, day);
        QFETCH(bool, falls);
        HolidayCalendar calendar = HolidayCalendar::parse(QStringLiteral("2026-10-01 休 国庆\n2026-10-10 班 国庆\n"));
        // Wraps Workdays::isWorkday with the calendar and a predicate that treats every weekday
        // name except the two weekend names as an ordinary working day.
        const WorkdayTest workday = [&](QDate date) {
            return Workdays::isWorkday(date, true, calendar, [](const QString& weekdayName) {
                return weekdayName != QStringLiteral("星期六") && weekdayName != QStringLiteral("星期日");
            });
        };
        // The rule is checked directly first; the table's pick for the same day follows.
        QCOMPARE(canFallDueOn(row, day, workday), falls);

        PlanTable table(m_path);
        // A one-off dated 2000-1-1, which none of the tested days can match, so it must never be
        // picked.
        const qint64 never = table.append(makeRecord(kReminder, kOnce, "8:00:00", "2000-1-1"));
        const qint64 id = table.append(row);
        QList<qint64> picked;
        // forEachTimingOn gets the day list and whether that day is worked, and calls back once
        // for each row it picks.
        table.forEachTimingOn({day}, workday(day), [&](const PlanRecord& timing) { picked << timing.id; });
        // When the rule says the row falls due, exactly that row must be picked. Otherwise the
        // pick may still include it, but never the 2000 row.
        if (falls)
            QCOMPARE(picked, QList<qint64>{id});
        else
            QVERIFY(!picked.contains(never));
    }

    // A day's rows in the order of their times as the clock writes them, from a time of day on,
    // of some kinds: the first one taken.
    void firstTimingOfADay_data()
    {
        QTest::addColumn<QTime>("after");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("rejected"); // a time the caller turns down
        QTest::addColumn<QString>("expected"); // empty: none
        const QStringList reminders{kReminder};
        // 9:59:59 must come first even though the text "10:00:00" sorts before it, and both 8
        // o'clock rows are refused by the callback.
        QTest::newRow("the earliest, by hours of one digit") << QTime() << reminders << "" << "9:59:59";
        // Rows strictly after the given time are offered, so 9:59:59 itself is skipped.
        QTest::newRow("after a time") << QTime(9, 59, 59) << reminders << "" << "10:00:00";
        QTest::newRow("after the last") << QTime(23, 0) << reminders << "" << "";
        QTest::newRow("the next when the first is turned down") << QTime() << reminders << "9:59:59" << "10:00:00";
        // With only the shutdown kind asked, its 7:00:00 row is the sole candidate.
        QTest::newRow("of another kind") << QTime() << QStringList{kShutdown} << "" << "7:00:00";
    }
    void firstTimingOfADay()
    {
        QFETCH(QTime, after);
        QFETCH(QStringList, kinds);
        QFETCH(QString, rejected);
        QFETCH(QString, expected);
        PlanTable table(m_path);
        // "08:00:00" and " 8:00:00" are forms the callback refuses, so they are offered but never
        // taken.
        for (const char* time : {"10:00:00", "08:00:00", " 8:00:00", "9:59:59", "22:00:00"})
            table.append(makeRecord(kReminder, kDaily, QString::fromLatin1(time)));
        table.append(makeRecord(kShutdown, kDaily, "7:00:00"));
        // A one-off from 2000 at 6:00 would otherwise be the earliest, so it checks that the day
        // filter applies.
        table.append(makeRecord(kReminder, kOnce, "6:00:00", "2000-1-1")); // never that day
        QStringList seen;
        const std::optional<PlanRecord> first =
            table.firstTimingOn(QDate(2026, 10, 8), true, kinds, after, [&](const PlanRecord& row) {
                seen << row.time;
                // Texts the clock never writes are never due.
                return row.time == row.time.trimmed() && !row.time.startsWith(QLatin1Char('0')) && row.time != rejected;
            });
        QCOMPARE(first ? first->time : QString(), expected);
        // Nothing after the one taken was read.
        if (first)
            QCOMPARE(seen.last(), expected);
    }
};

// Runs the suite under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPlanTable)
#include "tst_plan_table.moc"
