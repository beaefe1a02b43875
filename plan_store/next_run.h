#pragma once

#include "holiday_calendar.h"
#include "plan_matching.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

class PlanTable;

// When a plan runs next, as the plan lists and the tray say it.
namespace NextRun {

// A year and a month: a 31号 row waits two months at most, a 工作日 row some days.
inline constexpr int kLookAheadDays = 400;

inline const QString kExpired = QStringLiteral("已过期");
// A repeating row that the rule never finds due (a weekday of 无, a time no clock writes).
inline const QString kNever = QStringLiteral("不会执行");

// The moment the row falls due next after NOW by the rule the agent fires by: up to
// kLookAheadDays ahead, a one-off's or countdown's date however far.
std::optional<QDateTime> nextMoment(const PlanRecord& row, const QDateTime& now, const WorkdayTest& isWorkday);

// "今天 8:30", "明天 8:30", "10月10日 周六 8:30（调休上班）", "2027年1月4日 周一 8:30"; the
// seconds only when they are not zero. A make-up work day is named so, today and tomorrow too.
QString momentText(const QDateTime& moment, const QDateTime& now, const WorkWeek& week);

// "还剩 2小时5分": days, hours and minutes; the seconds too in the last hour.
QString remainingText(qint64 seconds);

// Orders after every moment: rows that do not run again.
inline constexpr qint64 kNoOrder = std::numeric_limits<qint64>::max();

struct Shown
{
    QString text;
    // Sorts the rows by when they run, those that never do last.
    qint64 order = 0;
};

// Shown for a 工作日 row while the work days are not known.
inline const QString kUnknown = QStringLiteral("?");

// The 下次执行 text of a row of any kind, countdowns included; WEEK is none when config.ini
// cannot be read.
Shown describe(const PlanRecord& row, const QDateTime& now, const std::optional<WorkWeek>& week);

struct Planned
{
    QDateTime moment;
    // Its timing texts only (see PlanTable::forEachTimingOn): the rest is looked up by its ID.
    PlanRecord row;
};

// The row of KINDS that runs first after NOW, and when, at most DAYS days on. Day by day from
// today, each day's rows in the order of their times: the first one the rule finds due is the
// answer, and neither the rows after it nor the days after its day are read. Thousands of rows
// cost little when a plan has just fired.
std::optional<Planned> firstPlanned(const PlanTable& table, const QDateTime& now, const WorkdayTest& isWorkday,
                                    const QStringList& kinds, int days);

// "下一个计划：10月8日 周四 8:30 起床" for the tray: the text of a reminder or countdown, or what
// a shutdown or launch does. ROW is the whole row.
QString plannedText(const PlanRecord& row, const QDateTime& moment, const QDateTime& now, const WorkWeek& week);
inline const QString kNothingPlanned = QStringLiteral("没有计划");

} // namespace NextRun
