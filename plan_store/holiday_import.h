#pragma once

#include "holiday_calendar.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <array>

// Holiday calendars in iCalendar form, as the widely used Chinese holiday calendars publish
// them: all-day events whose summary ends in (休) or (班), or in 休 or 班 as a word of its own
// ("元旦 休"), or that carry X-APPLE-SPECIAL-DAY WORK-HOLIDAY or ALTERNATE-WORKDAY.
namespace HolidayImport {

// Bounds that keep a broken or hostile file from running long or writing a user file the
// agent would take long to read: no holiday lasts two months, no real calendar is that large.
inline constexpr int kFirstYear = 1990;
inline constexpr int kLastYear = 2100;
inline constexpr int kMaxEventDays = 60;
inline constexpr qint64 kMaxIcsBytes = 4 * 1024 * 1024;

// Why an event was left out.
enum class Skip
{
    Unmarked,     // its title says neither 休 nor 班
    NotAllDay,    // it has a time of day
    InvalidDate,  // no date, or one that does not exist (2026-02-31, month 13, year 0)
    OutsideYears, // before kFirstYear or after kLastYear
    TooLong,      // longer than kMaxEventDays
    Count
};

struct Result
{
    bool isCalendar = false;
    HolidayCalendar days;
    int holidays = 0;
    int workdays = 0;
    std::array<int, int(Skip::Count)> skipped{};

    int skippedEvents() const;
    // "跳过 2 个事件：1 个标题未标明休或班，1 个不是全天事件。" with what a title must look
    // like when titles were the reason; empty when nothing was skipped.
    QString skippedText() const;
};

Result parseIcs(const QByteArray& data);

struct Outcome
{
    bool imported = false;
    QString message;
};

// The user's calendar file (empty when there is none) with the imported days merged in, the
// imported days winning, as importInto() writes it.
QByteArray mergedFile(const QByteArray& userFile, const HolidayCalendar& imported,
                      const QString& icsName);

// Reads the .ics file and merges its days into the user's calendar file, the imported days
// winning. Nothing is written when the file cannot be read, is no iCalendar or holds no day.
Outcome importInto(const QString& icsPath, const QString& userCalendarPath);

// importInto() on a thread of the global pool. It finishes even when no one waits for it
// any longer: the application waits for the pool before it ends.
QFuture<Outcome> importInBackground(const QString& icsPath, const QString& userCalendarPath);

} // namespace HolidayImport
