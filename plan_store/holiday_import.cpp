#include "holiday_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libical/ical.h>

#include <memory>
#include <optional>

namespace {

struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

QDate dateOf(const icaltimetype& time)
{
    return QDate(time.year, time.month, time.day);
}

std::optional<HolidayCalendar::Mark> markOf(icalcomponent* event, QString& name)
{
    std::optional<HolidayCalendar::Mark> mark;
    name = QString::fromUtf8(icalcomponent_get_summary(event)).trimmed();
    const std::pair<QString, HolidayCalendar::Mark> suffixes[] = {
        {QStringLiteral("(休)"), HolidayCalendar::Mark::Holiday},
        {QStringLiteral("（休）"), HolidayCalendar::Mark::Holiday},
        {QStringLiteral("(班)"), HolidayCalendar::Mark::Workday},
        {QStringLiteral("（班）"), HolidayCalendar::Mark::Workday},
    };
    for (const auto& [suffix, suffixMark] : suffixes) {
        if (name.endsWith(suffix)) {
            name = name.chopped(suffix.size()).trimmed();
            mark = suffixMark;
        }
    }
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (QString::fromUtf8(icalproperty_get_x_name(property))
                .compare(QStringLiteral("X-APPLE-SPECIAL-DAY"), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = QString::fromUtf8(icalproperty_get_x(property)).trimmed().toUpper();
        if (value == QStringLiteral("WORK-HOLIDAY"))
            mark = HolidayCalendar::Mark::Holiday;
        else if (value == QStringLiteral("ALTERNATE-WORKDAY"))
            mark = HolidayCalendar::Mark::Workday;
    }
    return mark;
}

void readEvent(icalcomponent* event, HolidayImport::Result& result)
{
    QString name;
    const std::optional<HolidayCalendar::Mark> mark = markOf(event, name);
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (!mark || icaltime_is_null_time(start) || !start.is_date) {
        ++result.skippedEvents;
        return;
    }
    const QDate first = dateOf(start);
    const icaltimetype end = icalcomponent_get_dtend(event);
    // DTEND is exclusive; without it an all-day event lasts its one day.
    QDate last = icaltime_is_null_time(end) ? first : dateOf(end).addDays(-1);
    if (!first.isValid() || !last.isValid() || last < first)
        last = first;
    for (QDate day = first; day <= last; day = day.addDays(1))
        result.days.set(day, {*mark, name});
}

void readCalendar(icalcomponent* calendar, HolidayImport::Result& result)
{
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        readEvent(event, result);
}

} // namespace

namespace HolidayImport {

Result parseIcs(const QByteArray& data)
{
    Result result;
    if (!data.trimmed().startsWith("BEGIN:VCALENDAR") && !data.startsWith("\xEF\xBB\xBF"
                                                                          "BEGIN:VCALENDAR"))
        return result;
    const std::unique_ptr<icalcomponent, ComponentFree> root(
        icalparser_parse_string(data.constData()));
    if (!root)
        return result;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        result.isCalendar = true;
        readCalendar(root.get(), result);
    } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar;
             calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            result.isCalendar = true;
            readCalendar(calendar, result);
        }
    }
    result.holidays = result.days.count(HolidayCalendar::Mark::Holiday);
    result.workdays = result.days.count(HolidayCalendar::Mark::Workday);
    return result;
}

Outcome importInto(const QString& icsPath, const QString& userCalendarPath)
{
    QFile file(icsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("无法读取文件“%1”，没有导入任何日期。")
                           .arg(QDir::toNativeSeparators(icsPath))};
    const Result result = parseIcs(file.readAll());
    if (!result.isCalendar) {
        return {false, QStringLiteral("“%1”不是 iCalendar 日历文件（.ics），没有导入任何日期。")
                           .arg(QFileInfo(icsPath).fileName())};
    }

    // The user's own lines and comments stay; only the lines of imported dates give way.
    QStringList lines;
    QFile old(userCalendarPath);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            return {false, QStringLiteral("无法读取“%1”，没有导入任何日期。")
                               .arg(QDir::toNativeSeparators(userCalendarPath))};
        }
        for (const QString& line : QString::fromUtf8(old.readAll()).split(QLatin1Char('\n'))) {
            if (!result.days.dayOn(HolidayCalendar::dateOfLine(line)))
                lines.append(line);
        }
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
    } else {
        lines << QStringLiteral(
                     "# 我的节假日安排：补充或更改随程序发布的节假日安排，这里的日期优先，"
                     "程序升级时保留。")
              << QStringLiteral("# 每行一个日期：年-月-日 休或班 名称（休：放假；班：调休上班）。"
                                "以 # 开头的行不起作用。");
    }
    lines << QString() << QStringLiteral("# 导入自“%1”").arg(QFileInfo(icsPath).fileName());
    const QByteArray text =
        (lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + result.days.toText(QString()))
            .toUtf8();
    QSaveFile out(userCalendarPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        return {false, QStringLiteral("无法写入“%1”，没有导入任何日期。")
                           .arg(QDir::toNativeSeparators(userCalendarPath))};
    }
    return {true, QStringLiteral("已导入 %1 天（休 %2 天，班 %3 天），跳过 %4 个无法识别的事件。")
                      .arg(result.days.size())
                      .arg(result.holidays)
                      .arg(result.workdays)
                      .arg(result.skippedEvents)};
}

} // namespace HolidayImport
