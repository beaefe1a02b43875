/*
 * Helpers shared by the tests. They build an empty plan table from the build's schema, assemble
 * PlanRecord rows, and generate random rows and moments. firstDueByFiring gives a brute-force
 * reference answer: it tries the row's time day by day against isDue, and tests compare a
 * next-moment function with it.
 */
#include "test_support.h"

#include "plan_matching.h"
#include "time_texts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

void createPlanTableFile(const QString& path)
{
    QFile schemaFile(QStringLiteral(YUESHI_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema file missing");
    const QString schema = QString::fromUtf8(schemaFile.readAll());

    // A fresh UUID connection name cannot clash with another connection. The inner scope destroys
    // the QSqlDatabase handle before removeDatabase is called on that name.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot create plan table");
        // The schema is run one ';' piece at a time. Lines starting with "--" are dropped, and
        // pieces with nothing left, such as the text after the last ';', are skipped.
        for (const QString& statement : schema.split(QLatin1Char(';'))) {
            QString sql;
            for (const QString& line : statement.split(QLatin1Char('\n'))) {
                if (!line.trimmed().startsWith(QStringLiteral("--")))
                    sql += line + QLatin1Char('\n');
            }
            if (sql.trimmed().isEmpty())
                continue;
            QSqlQuery query(db);
            if (!query.exec(sql))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

PlanRecord makeRecord(const QString& kind, const QString& period, const QString& time,
                      const QString& date, const QString& weekday, const QString& path,
                      const QString& content)
{
    PlanRecord record;
    record.kind = kind;
    record.period = period;
    record.time = time;
    record.date = date;
    record.weekday = weekday;
    record.path = path;
    record.content = content;
    return record;
}

RandomPlan randomPlan(QRandomGenerator& random, int oneOffDaysAhead)
{
    using namespace PlanTexts;
    static const QStringList kinds{kReminder, kLaunch, kShutdown, kCountdown};
    static const QStringList periods{kOnce, kDaily, kWeekly, kWorkday, kMonthly};
    static const QStringList weekdays{"一", "二", "三", "四", "五", "六", "日", "无"};
    const auto pick = [&](const QStringList& from) { return from.at(random.bounded(int(from.size()))); };
    // 2026 is not a leap year, so bounded(365) covers every day from January 1 to December 31.
    const QDate someDay = QDate(2026, 1, 1).addDays(random.bounded(365));
    QString time = TimeTexts::timeText(QTime(random.bounded(24), random.bounded(60), random.bounded(60)));
    if (random.bounded(10) == 0)
        time = (random.bounded(2) ? QLatin1Char(' ') : QLatin1Char('0')) + time; // never rings
    const QString kind = pick(kinds);
    // Countdowns never get a period; their date comes from the dated branch below.
    const QString period = kind == kCountdown ? kNone : pick(periods);
    QString date = kNone;
    if (period == kMonthly)
        date = QStringLiteral("%1号").arg(random.bounded(1, 32));
    else if (period == kOnce || kind == kCountdown)
        date = TimeTexts::dateText(someDay.addDays(random.bounded(-5, oneOffDaysAhead + 1)));
    const PlanRecord row = makeRecord(kind, period, time, date, pick(weekdays));
    // The moment's time of day is drawn on its own, apart from the row's time.
    return {row, QDateTime(someDay, QTime(random.bounded(24), random.bounded(60), random.bounded(60)))};
}

std::optional<QDateTime> firstDueByFiring(const PlanRecord& row, const QDateTime& after,
                                          const std::function<bool(QDate)>& isWorkday, int days)
{
    const std::optional<QTime> time = TimeTexts::parseTime(row.time);
    // Checks days+1 dates starting with after's own date. A time that cannot be parsed skips the
    // loop and gives nullopt. Example: with after at 10:00 and a row time of 08:00, that same
    // day's 08:00 is not later, so the next day's 08:00 is the first one tested.
    for (int d = 0; time && d <= days; ++d) {
        const QDateTime moment(after.date().addDays(d), *time);
        if (moment > after && isDue(row, moment, isWorkday))
            return moment;
    }
    return std::nullopt;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be read and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
