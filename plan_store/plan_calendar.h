#pragma once

#include "holiday_calendar.h"
#include "plan_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <array>

class SettingsFile;

// Plans carried to and from other calendars as iCalendar files (RFC 5545) through libical:
// reminders and countdowns as events with a display alarm, their periods as recurrence rules.
// What only this program knows (a countdown, the music, the period as stored) travels in
// X-YUESHI- properties, so that a file exported here reads back as the same rows.
namespace PlanCalendar {

// The same bounds as the holiday import: no person's calendar is larger, and a hostile file
// never keeps a thread for long.
inline constexpr int kFirstYear = 1990;
inline constexpr int kLastYear = 2100;
inline constexpr qint64 kMaxIcsBytes = 4 * 1024 * 1024;
inline constexpr int kMaxEvents = 10000;
// Occurrences stepped through to find the next one of a rule that maps to no period.
inline constexpr int kMaxSteps = 5000;
// Time for stepping through the rules of one file, after which the rest are refused.
inline constexpr int kSteppingBudgetMs = 3000;

struct Export
{
    QByteArray ics; // empty when no row could be written
    int written = 0;
    int skipped = 0;    // 定时关机 and 定时打开 rows
    int unreadable = 0; // rows whose date or time reads as no moment
    bool workdayRows = false;
    QList<int> holidayYears; // the years whose holidays and make-up days went into 工作日 rows

    // "已导出 3 个计划；2 个定时关机或定时打开计划不能写入日历，已跳过。" and, with 工作日 rows,
    // the years of the holiday calendar they follow.
    QString message() const;
};

// The rows as one calendar. Repeating rows start at their next due moment after NOW (or today
// at their time when none comes within NextRun::kLookAheadDays).
Export exportRows(const QList<PlanRecord>& rows, const WorkWeek& week, const QDateTime& now);

// What an import needs besides the file: the work days a rule is compared with, the music of
// reminders the file brings without one (the alarm page's last), and the moment the next
// occurrence of other rules is sought after.
struct ImportSetup
{
    WorkWeek week;
    QString music;
    QDateTime now;
    int steppingBudgetMs = kSteppingBudgetMs;
};

struct Refused
{
    QString summary;
    QString reason;
    bool operator==(const Refused&) const = default;
};

struct Result
{
    // Why nothing could be read (no file, too large, no iCalendar); empty when it was read.
    QString problem;
    QList<PlanRecord> rows;
    QList<Refused> refused;
    // Events beyond kMaxEvents, not read.
    int leftOut = 0;

    // "将导入 3 个计划，2 个事件不能导入。"
    QString summaryText() const;
};

Result parseIcs(const QByteArray& data, const ImportSetup& setup);
Result readFile(const QString& path, const ImportSetup& setup);
// readFile() on a thread of the global pool.
QFuture<Result> readInBackground(const QString& path, const ImportSetup& setup);

// A row as the import preview lists it: "每周一 8:30:00  起床" on one line.
QString rowText(const PlanRecord& row);

} // namespace PlanCalendar
