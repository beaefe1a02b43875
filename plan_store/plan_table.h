#pragma once

#include "plan_record.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

class QSqlDatabase;
class QSqlQuery;

class PlanTableError : public std::runtime_error
{
public:
    explicit PlanTableError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The plan table "myproject" in data.tdb, shared by both programs. Each change is one
// transaction and waits for the other program's writes, so neither ever sees half a change.
// Every failure throws PlanTableError. A missing file, or one that is not a plan table, is
// refused on opening and never touched.
class PlanTable
{
public:
    explicit PlanTable(const QString& filePath);
    ~PlanTable();
    PlanTable(const PlanTable&) = delete;
    PlanTable& operator=(const PlanTable&) = delete;

    static constexpr const char* kTableName = "myproject";
    static const QStringList& columnNames();

    QString filePath() const { return m_filePath; }

    // Close and open again: checks the file once more.
    void reopen();
    // After the file was seen to change: true when another connection committed a change since
    // the last call, or the file was replaced (then it is opened afresh). This connection's own
    // changes do not count.
    bool changedElsewhere();

    // Rows in table order, which is the order of appending.
    QList<PlanRecord> rows() const;
    int rowCount() const;
    std::optional<PlanRecord> find(qint64 id) const;
    QList<PlanRecord> rowsAtTime(const QString& timeText) const;
    QSet<QString> kindsPresent() const;
    // Those of the kinds that some row holds. Unlike kindsPresent() it stops at the first row of
    // each kind found, so only the kinds that have no row at all cost a pass over the table.
    QSet<QString> kindsWithRows(QSet<QString> kinds) const;
    // Every row's ID, kind, weekday, date, time and period (its path and content left empty), one
    // row after another,
    // without holding the table in memory.
    void forEachTiming(const std::function<void(const PlanRecord&)>& visit) const;
    // The same for the rows that may fall due on one of DAYS, picked by SQLite so the others
    // are never read: daily rows, weekly rows of their weekdays, monthly rows of their days of
    // the month, 工作日 rows if withWorkdayRows, one-off rows and countdowns dated on one of
    // them (in either date form, with or without leading zeros and spaces). A few more may
    // come; none less.
    void forEachTimingOn(const QList<QDate>& days, bool withWorkdayRows,
                         const std::function<void(const PlanRecord&)>& visit) const;
    // Of the rows forEachTimingOn() gives for DAY, those of KINDS whose time text, as the clock
    // writes it, is later than AFTER (when valid), in the order of those times ("8:30:00" before
    // "10:00:00"; other texts where they sort): the first that ACCEPT takes. Only the rows before
    // it are read.
    std::optional<PlanRecord> firstTimingOn(QDate day, bool withWorkdayRows, const QStringList& kinds, QTime after,
                                            const std::function<bool(const PlanRecord&)>& accept) const;

    // Appends the row's seven texts (its id is ignored) and returns the new ID.
    qint64 append(const PlanRecord& record);
    // Appends the rows in one transaction, all or none: an import of thousands commits once.
    void appendAll(const QList<PlanRecord>& records);
    // Rewrites the row with record.id in place; false when no such row exists.
    bool update(const PlanRecord& record);
    // Deletes the row with that ID; false when no such row exists.
    bool remove(qint64 id);
    // Deletes every row of that kind and no other; returns how many went.
    int removeKind(const QString& kind);

private:
    void open();
    // Empty when the table myproject has the eight columns in order, else why not.
    QString checkColumns() const;
    void close();
    QSqlDatabase database() const;
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;
    void releaseCache() const;
    void addDayIndexes() const;
    // Hands each row of a query of ID, kind, weekday, date, time and period to visit.
    void visitTimings(QSqlQuery& query, const std::function<bool(const PlanRecord&)>& visit) const;
    // The condition forEachTimingOn() selects by, its values appended to VALUES.
    static QString timingsOnCondition(const QList<QDate>& days, bool withWorkdayRows, QVariantList& values);

    // SQLite's count of changes committed by other connections, and the file that is open.
    qint64 dataVersion() const;
    static std::pair<qint64, qint64> fileIdentity(const QString& path);

    QString m_filePath;
    QString m_connectionName;
    qint64 m_seenDataVersion = -1;
    std::pair<qint64, qint64> m_openIdentity{-1, -1};
    // The agent asks for the rows of a time at every second it wakes for: the statement is
    // compiled once per connection, not at each wake-up.
    mutable std::unique_ptr<QSqlQuery> m_rowsAtTimeQuery;
};
