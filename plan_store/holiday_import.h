#pragma once

#include "holiday_calendar.h"

#include <QByteArray>
#include <QString>

// Holiday calendars in iCalendar form, as the widely used Chinese holiday calendars publish
// them: all-day events whose summary ends in (休) or (班), or that carry X-APPLE-SPECIAL-DAY
// WORK-HOLIDAY or ALTERNATE-WORKDAY.
namespace HolidayImport {

struct Result
{
    bool isCalendar = false;
    HolidayCalendar days;
    int holidays = 0;
    int workdays = 0;
    // Events that are no holiday nor make-up work day, or not all day.
    int skippedEvents = 0;
};

Result parseIcs(const QByteArray& data);

struct Outcome
{
    bool imported = false;
    QString message;
};

// Reads the .ics file and merges its days into the user's calendar file, the imported days
// winning. Nothing is written when the file cannot be read or is no iCalendar.
Outcome importInto(const QString& icsPath, const QString& userCalendarPath);

} // namespace HolidayImport
