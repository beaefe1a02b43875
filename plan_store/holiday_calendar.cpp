#include "holiday_calendar.h"

#include "settings_file.h"
#include "settings_keys.h"
#include "time_texts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QRegularExpression& blanks()
{
    static const QRegularExpression expression(QStringLiteral("\\s+"));
    return expression;
}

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
        const QDate date = QDate::fromString(fields[0], QStringLiteral("yyyy-M-d"));
        const QString mark = fields.value(1);
        if (!date.isValid() || (mark != QStringLiteral("休") && mark != QStringLiteral("班"))) {
            ++calendar.m_skippedLines;
            continue;
        }
        calendar.m_days[date] = {mark == QStringLiteral("休") ? Mark::Holiday : Mark::Workday,
                                 fields.mid(2).join(QLatin1Char(' '))};
    }
    return calendar;
}

HolidayCalendar HolidayCalendar::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(QString::fromUtf8(file.readAll()));
}

HolidayCalendar HolidayCalendar::load(const QString& programFolder, const QString& dataFolder)
{
    HolidayCalendar calendar = readFile(QDir(programFolder).filePath(kShippedFileName));
    calendar.merge(readFile(QDir(dataFolder).filePath(kUserFileName)));
    return calendar;
}

void HolidayCalendar::merge(const HolidayCalendar& over)
{
    for (const auto& [date, day] : over.m_days)
        m_days[date] = day;
    m_skippedLines += over.m_skippedLines;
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

QList<int> HolidayCalendar::coveredYears() const
{
    QList<int> years;
    for (const auto& entry : m_days) {
        if (years.isEmpty() || years.last() != entry.first.year())
            years.append(entry.first.year());
    }
    return years;
}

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

bool followsCalendar(const SettingsFile& settings)
{
    return settings.readText(SettingKeys::kFollowHolidays) != QStringLiteral("0");
}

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

QString coverageText(const QList<int>& years, int thisYear)
{
    if (years.isEmpty())
        return QStringLiteral("尚未收录任何年份的节假日安排，工作日按勾选的星期计算。");
    QStringList runs;
    for (qsizetype i = 0; i < years.size();) {
        qsizetype end = i;
        while (end + 1 < years.size() && years[end + 1] == years[end] + 1)
            ++end;
        runs.append(end == i ? QString::number(years[i])
                             : QStringLiteral("%1—%2").arg(years[i]).arg(years[end]));
        i = end + 1;
    }
    QString text = QStringLiteral("已收录 %1 年的节假日安排").arg(runs.join(QStringLiteral("、")));
    QStringList missing;
    for (int year : {thisYear, thisYear + 1}) {
        if (!years.contains(year))
            missing.append(QString::number(year));
    }
    if (missing.isEmpty())
        return text;
    return text + QStringLiteral("；缺少 %1 年的安排，这些日子按勾选的星期计算，可用“导入…”补上。")
                      .arg(missing.join(QStringLiteral("、")));
}

} // namespace Workdays
