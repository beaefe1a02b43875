#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>

class QByteArray;
class SettingsFile;

// The days the State Council moves: statutory holidays (休) and the weekend days worked in
// exchange (班). One date a line, "2026-10-01 休 国庆", # starts a comment.
class HolidayCalendar
{
  public:
    enum class Mark
    {
        Holiday,
        Workday
    };
    struct Day
    {
        Mark mark = Mark::Holiday;
        QString name;
        bool operator==(const Day&) const = default;
    };

    // Ships beside the programs; replaced at each upgrade.
    static inline const QString kShippedFileName = QStringLiteral("节假日安排.txt");
    // The user's own additions in the data folder. Another name than the shipped one: running
    // portable, both lie in one folder.
    static inline const QString kUserFileName = QStringLiteral("我的节假日安排.txt");

    // Both programs read the files on their UI thread, the agent at every start and change: a
    // larger file is no calendar a person keeps (a year takes about 1 KB) and is not read.
    static constexpr qint64 kMaxFileBytes = 512 * 1024;

    // The date a line of the file gives, if any; invalid for comments and blank lines.
    static QDate dateOfLine(const QString& line);
    // Lines that are not a date with a mark are skipped and counted. Fields are separated by
    // any blanks, the full-width space of a Chinese input method too.
    static HolidayCalendar parse(const QString& text);
    // Missing, unreadable or too large files count as empty: the weekday boxes then decide.
    static HolidayCalendar readFile(const QString& path);
    // The shipped file with the user's file over it.
    static HolidayCalendar load(const QString& programFolder, const QString& dataFolder);

    // The other calendar's dates win.
    void merge(const HolidayCalendar& over);
    void set(QDate date, const Day& day) { m_days[date] = day; }

    std::optional<Day> dayOn(QDate date) const;
    // A year counts as covered when it holds holidays both at its start (元旦, 春节: January or
    // February) and in autumn (国庆, 中秋: September or October); a year with dates but not both
    // is covered in part, as after importing only its first months. Ascending.
    struct Coverage
    {
        QList<int> fullYears;
        QList<int> partYears;
        bool operator==(const Coverage&) const = default;
    };
    Coverage coverage() const;
    int size() const { return int(m_days.size()); }
    int count(Mark mark) const;
    int skippedLines() const { return m_skippedLines; }
    // The file was larger than kMaxFileBytes and not read.
    bool tooLarge() const { return m_tooLarge; }
    // What the settings page says about the user's file, in short beside the switch and in
    // full in its tool tip: its lines it could not read, or its size; empty when all is well.
    QString problemSummary() const;
    QString problemText(const QString& fileName) const;
    // The file text, with a header explaining the format.
    QString toText(const QString& header) const;

    bool operator==(const HolidayCalendar& other) const { return m_days == other.m_days; }

  private:
    std::map<QDate, Day> m_days;
    int m_skippedLines = 0;
    bool m_tooLarge = false;
};

namespace Workdays {

// "1" or absent: the calendar decides the dates it holds.
bool followsCalendar(const SettingsFile& settings);

// A calendar date decides alone when followCalendar; any other date goes by its weekday box.
bool isWorkday(QDate date, bool followCalendar, const HolidayCalendar& calendar,
               const std::function<bool(const QString& weekdayName)>& weekdayBox);

// As above, the switch and the weekday boxes read from config.ini now.
bool isWorkday(QDate date, const SettingsFile& settings, const HolidayCalendar& calendar);

// "2024—2026、2028": runs of years one after another.
QString yearRuns(const QList<int>& years);
// "已收录 2024—2026 年的节假日安排", the years covered in part, and a warning when this year or
// the next is not fully covered.
QString coverageText(const HolidayCalendar::Coverage& coverage, int thisYear);

// What the settings page shows: the coverage of both files, and what is wrong with the
// user's file, if anything.
struct CalendarState
{
    QString coverage;
    QString problem;
    QString problemDetail;
    bool operator==(const CalendarState&) const = default;
};
CalendarState calendarState(const QString& programFolder, const QString& dataFolder, int thisYear);

} // namespace Workdays

// The work days as the 设置 page defines them, read once: the weekday boxes, and the holiday
// calendar deciding the dates it holds when followCalendar. What looks ahead over many days
// asks this, not config.ini at each day.
struct WorkWeek
{
    std::array<bool, 7> boxes{true, true, true, true, true, false, false}; // 星期一 first
    bool followCalendar = true;
    HolidayCalendar calendar;

    bool isWorkday(QDate day) const;
    // A weekend day the calendar makes a work day (调休上班).
    bool isMakeUpDay(QDate day) const;
    bool box(int dayOfWeek) const { return boxes[std::size_t(dayOfWeek - 1)]; } // Qt: 1 Monday
    std::function<bool(QDate)> test() const
    {
        return [week = *this](QDate day) { return week.isWorkday(day); };
    }

    // From config.ini and the calendar given, or the shipped and user calendars; throws
    // SettingsError as the file does.
    static WorkWeek read(const SettingsFile& settings, HolidayCalendar calendar);
    static WorkWeek read(const SettingsFile& settings, const QString& programFolder, const QString& dataFolder);
};
