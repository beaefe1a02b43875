/*
 * Reads holiday calendars, marking each date as a day off (休) or a working day (班) with an
 * optional name. The shipped file is read from the program folder and the user's file from the
 * data folder, and the user's entries override the shipped ones through merge(). The Workdays
 * functions decide whether a date is a working day: a calendar mark is used when the
 * follow-holidays setting allows it, and the weekday boxes are used otherwise. WorkWeek holds the
 * same inputs, read once from the settings.
 */
#include "holiday_calendar.h"

#include "local_text.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "time_texts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Built once and reused for every line.
const QRegularExpression& blanks()
{
    // Unicode blanks: a line typed with a Chinese input method may hold U+3000.
    static const QRegularExpression expression(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Everything from # onward is a comment. For example, "D 休 A  B # note" gives the fields D, 休, A
// and B. A leading byte order mark is dropped after trimming, and a blank line gives no fields.
QStringList fieldsOf(QString line)
{
    if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0)
        line.truncate(hash);
    line = line.trimmed();
    if (line.startsWith(QChar(0xFEFF)))
        line = line.mid(1).trimmed();
    return line.isEmpty() ? QStringList() : line.split(blanks());
}

} // namespace

QDate HolidayCalendar::dateOfLine(const QString& line)
{
    const QStringList fields = fieldsOf(line);
    // A line without fields, or whose first field is not a date, gives an invalid QDate.
    return fields.isEmpty() ? QDate() : QDate::fromString(fields[0], QStringLiteral("yyyy-M-d"));
}

HolidayCalendar HolidayCalendar::parse(const QString& text)
{
    HolidayCalendar calendar;
    // Editors on Windows start UTF-8 files with a byte order mark: fieldsOf() drops it.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = fieldsOf(line);
        if (fields.isEmpty())
            continue;
        // The format yyyy-M-d accepts months and days with or without a leading zero.
        const QDate date = QDate::fromString(fields[0], QStringLiteral("yyyy-M-d"));
        const QString mark = fields.value(1);
        // Any line with fields that has an invalid date or a mark other than 休 or 班 is counted as
        // skipped and not stored.
        if (!date.isValid() || (mark != QStringLiteral("休") && mark != QStringLiteral("班"))) {
            ++calendar.m_skippedLines;
            continue;
        }
        // A repeated date overwrites the earlier entry. Fields after the mark are joined with
        // single spaces into the name.
        calendar.m_days[date] = {mark == QStringLiteral("休") ? Mark::Holiday : Mark::Workday,
                                 fields.mid(2).join(QLatin1Char(' '))};
    }
    return calendar;
}

HolidayCalendar HolidayCalendar::readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty calendar with no problem flagged, so a missing
    // user file is not reported.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read at most one byte over the limit: the size may change between asking and reading.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    // Oversized files are rejected whole: the calendar is left empty and only the flag is set.
    if (bytes.size() > kMaxFileBytes) {
        HolidayCalendar calendar;
        calendar.m_tooLarge = true;
        return calendar;
    }
    return parse(LocalText::decode(bytes));
}

HolidayCalendar HolidayCalendar::load(const QString& programFolder, const QString& dataFolder)
{
    HolidayCalendar calendar = readFile(QDir(programFolder).filePath(kShippedFileName));
    calendar.merge(readFile(QDir(dataFolder).filePath(kUserFileName)));
    return calendar;
}

// For each date, the entry from over wins. Skipped-line counts are added together, and the
// too-large flag stays set if either calendar had it.
void HolidayCalendar::merge(const HolidayCalendar& over)
{
    for (const auto& [date, day] : over.m_days)
        m_days[date] = day;
    m_skippedLines += over.m_skippedLines;
    m_tooLarge = m_tooLarge || over.m_tooLarge;
}

std::optional<HolidayCalendar::Day> HolidayCalendar::dayOn(QDate date) const
{
    const auto found = m_days.find(date);
    if (found == m_days.end())
        return std::nullopt;
    return found->second;
}

int HolidayCalendar::count(Mark mark) const
{
    return int(std::count_if(m_days.begin(), m_days.end(),
                             [mark](const auto& entry) { return entry.second.mark == mark; }));
}

// A year counts as full only when it has a day off in January or February and one in September or
// October. A year with only working-day marks still gets an entry and is listed as partial.
// Because the years are kept in a std::map, both lists come out in ascending order.
HolidayCalendar::Coverage HolidayCalendar::coverage() const
{
    struct Seen
    {
        bool start = false;
        bool autumn = false;
    };
    std::map<int, Seen> years;
    for (const auto& [date, day] : m_days) {
        Seen& seen = years[date.year()];
        if (day.mark != Mark::Holiday)
            continue;
        seen.start = seen.start || date.month() <= 2;
        seen.autumn = seen.autumn || date.month() == 9 || date.month() == 10;
    }
    Coverage coverage;
    for (const auto& [year, seen] : years)
        (seen.start && seen.autumn ? coverage.fullYears : coverage.partYears).append(year);
    return coverage;
}

// The too-large case takes precedence, because a file that was never read has no lines to count.
QString HolidayCalendar::problemSummary() const
{
    if (m_tooLarge)
        return QStringLiteral("我的安排过大，未读取");
    if (m_skippedLines > 0)
        return QStringLiteral("我的安排有 %1 行无法识别").arg(m_skippedLines);
    return {};
}

QString HolidayCalendar::problemText(const QString& fileName) const
{
    if (m_tooLarge) {
        return QStringLiteral("“%1”大于 %2 KB，不像节假日安排，没有读取。")
            .arg(fileName)
            .arg(kMaxFileBytes / 1024);
    }
    if (m_skippedLines == 0)
        return {};
    return QStringLiteral("“%1”中有 %2 行无法识别，已忽略；每行应为“2026-10-08 班 名称”。")
        .arg(fileName)
        .arg(m_skippedLines);
}

// A year heading is written whenever an entry's year differs from the previous entry's, and dates
// are written with zero padding.
QString HolidayCalendar::toText(const QString& header) const
{
    QString text = header;
    int year = 0;
    for (const auto& [date, day] : m_days) {
        if (date.year() != year) {
            year = date.year();
            text += QStringLiteral("\n# %1 年\n").arg(year);
        }
        QString line = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                       (day.mark == Mark::Holiday ? QStringLiteral("休") : QStringLiteral("班"));
        if (!day.name.isEmpty())
            line += QLatin1Char(' ') + day.name;
        text += line + QLatin1Char('\n');
    }
    return text;
}

namespace Workdays {

// Any value other than "0", including a missing or empty one, means the calendar is followed.
bool followsCalendar(const SettingsFile& settings)
{
    return settings.readText(SettingKeys::kFollowHolidays) != QStringLiteral("0");
}

// A calendar mark decides the day only when following is on and the date is marked; in every other
// case the weekday box decides.
bool isWorkday(QDate date, bool followCalendar, const HolidayCalendar& calendar,
               const std::function<bool(const QString& weekdayName)>& weekdayBox)
{
    if (followCalendar) {
        if (const auto day = calendar.dayOn(date))
            return day->mark == HolidayCalendar::Mark::Workday;
    }
    return weekdayBox(TimeTexts::weekdayName(date));
}

bool isWorkday(QDate date, const SettingsFile& settings, const HolidayCalendar& calendar)
{
    // The switch is read only for the dates the calendar holds: an ordinary date costs one
    // read of config.ini, as it did before the calendar.
    const bool follow = calendar.dayOn(date) && followsCalendar(settings);
    return isWorkday(date, follow, calendar, [&](const QString& weekdayName) {
        return settings.readText(SettingKeys::workday(weekdayName)) == QStringLiteral("1");
    });
}

// Neighbours that are consecutive in the list are merged into one run. For example, 10, 11, 12 and
// 15 give "10—12、15".
QString yearRuns(const QList<int>& years)
{
    QStringList runs;
    for (qsizetype i = 0; i < years.size();) {
        qsizetype end = i;
        while (end + 1 < years.size() && years[end + 1] == years[end] + 1)
            ++end;
        runs.append(end == i ? QString::number(years[i])
                             : QStringLiteral("%1—%2").arg(years[i]).arg(years[end]));
        i = end + 1;
    }
    return runs.join(QStringLiteral("、"));
}


// Only this year and the next are checked for gaps. For example, if this year is full and next
// year is partial, no year is named as missing, and the partial-dates ending is added.
QString coverageText(const HolidayCalendar::Coverage& coverage, int thisYear)
{
    if (coverage.fullYears.isEmpty() && coverage.partYears.isEmpty())
        return QStringLiteral("尚未收录任何年份的节假日安排，工作日按勾选的星期计算。");
    QStringList clauses;
    if (!coverage.fullYears.isEmpty())
        clauses << QStringLiteral("已收录 %1 年的节假日安排").arg(yearRuns(coverage.fullYears));
    if (!coverage.partYears.isEmpty())
        clauses << QStringLiteral("%1 年只收录了部分日期").arg(yearRuns(coverage.partYears));
    QList<int> missing;
    bool partlyMissing = false;
    for (int year : {thisYear, thisYear + 1}) {
        if (coverage.fullYears.contains(year))
            continue;
        if (coverage.partYears.contains(year))
            partlyMissing = true;
        else
            missing.append(year);
    }
    if (!missing.isEmpty()) {
        QStringList names;
        for (int year : missing)
            names << QString::number(year);
        clauses << QStringLiteral("缺少 %1 年的安排").arg(names.join(QStringLiteral("、")));
    }
    QString text = clauses.join(QStringLiteral("；"));
    if (!missing.isEmpty() || partlyMissing) {
        text += partlyMissing ? QStringLiteral("，未收录的日子按勾选的星期计算，可用“导入…”补上。")
                              : QStringLiteral("，这些日子按勾选的星期计算，可用“导入…”补上。");
    }
    return text;
}

// The user file is kept separate before merging, so the summary and message report problems in the
// user's file only, never in the shipped one.
CalendarState calendarState(const QString& programFolder, const QString& dataFolder, int thisYear)
{
    HolidayCalendar calendar =
        HolidayCalendar::readFile(QDir(programFolder).filePath(HolidayCalendar::kShippedFileName));
    const QString userFile = QDir(dataFolder).filePath(HolidayCalendar::kUserFileName);
    const HolidayCalendar user = HolidayCalendar::readFile(userFile);
    calendar.merge(user);
    return {coverageText(calendar.coverage(), thisYear), user.problemSummary(),
            user.problemText(QDir::toNativeSeparators(userFile))};
}

} // namespace Workdays

// The weekday name is ignored here; box() is asked with Qt's day number instead.
bool WorkWeek::isWorkday(QDate day) const
{
    return Workdays::isWorkday(day, followCalendar, calendar, [&](const QString&) { return box(day.dayOfWeek()); });
}

// A make-up day is a Saturday or Sunday that the calendar marks as a working day, and only while
// the calendar is followed.
bool WorkWeek::isMakeUpDay(QDate day) const
{
    if (!followCalendar || day.dayOfWeek() < Qt::Saturday)
        return false;
    const std::optional<HolidayCalendar::Day> marked = calendar.dayOn(day);
    return marked && marked->mark == HolidayCalendar::Mark::Workday;
}

WorkWeek WorkWeek::read(const SettingsFile& settings, HolidayCalendar calendar)
{
    WorkWeek week;
    for (int dayOfWeek = 1; dayOfWeek <= 7; ++dayOfWeek) {
        // The name list starts with Sunday, so Qt's 7 maps to index 0. boxes is indexed from
        // Monday, so Sunday lands in boxes[6].
        const QString& name = TimeTexts::weekdayNames().at(dayOfWeek % 7); // Sunday first
        week.boxes[std::size_t(dayOfWeek - 1)] = settings.readText(SettingKeys::workday(name)) == QStringLiteral("1");
    }
    week.followCalendar = Workdays::followsCalendar(settings);
    week.calendar = std::move(calendar);
    return week;
}

WorkWeek WorkWeek::read(const SettingsFile& settings, const QString& programFolder, const QString& dataFolder)
{
    return read(settings, HolidayCalendar::load(programFolder, dataFolder));
}
