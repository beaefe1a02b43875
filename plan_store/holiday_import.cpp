/*
 * Reads an iCalendar file into a HolidayCalendar and merges it into the user's holiday file.
 * parseIcs first checks that the bytes open like a calendar, then parses them with libical and
 * hands each VEVENT of each VCALENDAR (alone, or several inside an XROOT) to readEvent. readEvent
 * finds the event's mark and sets each of its days, or counts the event under one Skip reason.
 * importInto reads the .ics file and the user's file within their size limits, builds the new text
 * with mergedFile and writes it through QSaveFile; every failure returns before that write.
 * importInBackground runs importInto on the global thread pool and delivers its Outcome through a
 * QFuture.
 */
#include "holiday_import.h"

#include "local_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// Deleter for the unique_ptr holding libical's parsed root, so the component tree is freed on
// every return from parseIcs.
struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// Takes the fields as they stand: a zero or out-of-range month or day gives an invalid QDate,
// which every caller checks.
QDate dateOf(const icaltimetype& time)
{
    return QDate(time.year, time.month, time.day);
}

// Only the exact words 休 and 班 count, so a last word such as "午休" gives no mark.
std::optional<HolidayCalendar::Mark> markOfWord(const QString& word)
{
    if (word == QStringLiteral("休"))
        return HolidayCalendar::Mark::Holiday;
    if (word == QStringLiteral("班"))
        return HolidayCalendar::Mark::Workday;
    return std::nullopt;
}

// Sets name to the trimmed summary with its mark removed, and finds the mark in rising precedence:
// a bracketed suffix in ASCII or full-width brackets; if there is none, a last word 休 or 班 after a
// blank; then any X-APPLE-SPECIAL-DAY property, whose known values override both. Examples:
// "国庆节（休）" gives "国庆节" and Holiday, "元旦 班" gives "元旦" and Workday, "值班" gives no mark.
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
    // "元旦 休": the mark as a last word of its own, so that "午休" or "值班" is no mark.
    static const QRegularExpression lastWord(QStringLiteral("^(.*\\S)\\s+(\\S+)$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // Group 1 ends in a non-blank, so the name kept never ends in a blank; the word is only tried
    // when no suffix gave a mark.
    if (const QRegularExpressionMatch match = lastWord.match(name); !mark && match.hasMatch()) {
        if ((mark = markOfWord(match.captured(2))))
            name = match.captured(1);
    }
    // The property name is compared case-insensitively and its value is upper-cased, so
    // "work-holiday" counts as well; any other value leaves the mark as it was.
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

// The name as the holiday file can hold it: on one line, its blanks single spaces as the reader
// leaves them, and without a # that would cut it short as a comment.
QString nameForFile(QString name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // \s+ also matches line breaks, so a folded summary ends up on one line; # becomes the
    // full-width ＃. Example: "国庆  中秋#2" is written as "国庆 中秋＃2".
    return name.replace(blanks, QStringLiteral(" "))
        .trimmed()
        .replace(QLatin1Char('#'), QChar(0xFF03));
}

// Both bounds are inclusive: 1990 and 2100 pass.
bool plausibleYear(int year)
{
    return year >= HolidayImport::kFirstYear && year <= HolidayImport::kLastYear;
}

// How many days the event lasts: DTEND is exclusive; without DTEND nor DURATION an all-day
// event lasts its one day, as it does when its end is not after its start. The days are
// counted here rather than by libical, which would step through a huge DURATION.
std::optional<qint64> daysOf(icalcomponent* event, QDate first)
{
    qint64 days = 1;
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        // A DTEND that is not a valid date rejects the whole event, rather than shortening it to
        // one day.
        const QDate last = dateOf(icalproperty_get_dtend(end));
        if (!last.isValid())
            return std::nullopt;
        // Example: DTSTART 20261001 and DTEND 20261008 give 7 days, 1 to 7 October; an end before
        // the start gives a negative count, which is raised to 1 below.
        days = first.daysTo(last);
    } else if (icalproperty* duration =
                   icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype length = icalproperty_get_duration(duration);
        // Weeks are widened to 64 bits before multiplying, so a huge count stays exact and is then
        // rejected as TooLong. P1W2D gives 9 days; a negative duration gives 0 and then 1.
        days = length.is_neg ? 0 : qint64(length.weeks) * 7 + length.days;
    }
    return std::max<qint64>(days, 1);
}

// Each skipped event raises exactly one counter, the first failed check deciding which: mark,
// start, all-day, valid date, start year, length, end year. An accepted event sets every one of
// its days; a day that a later event also covers takes the later event's mark and name.
void readEvent(icalcomponent* event, HolidayImport::Result& result)
{
    using HolidayImport::Skip;
    const auto skip = [&result](Skip reason) { ++result.skipped[int(reason)]; };
    QString name;
    const std::optional<HolidayCalendar::Mark> mark = markOf(event, name);
    if (!mark)
        return skip(Skip::Unmarked);
    // A missing DTSTART is treated like a null time and counted as InvalidDate.
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start =
        startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
    if (icaltime_is_null_time(start))
        return skip(Skip::InvalidDate);
    // A DTSTART carrying a time of day has is_date false.
    if (!start.is_date)
        return skip(Skip::NotAllDay);
    // Checked before any stepping: an invalid QDate stays invalid after addDays().
    const QDate first = dateOf(start);
    if (!first.isValid())
        return skip(Skip::InvalidDate);
    if (!plausibleYear(first.year()))
        return skip(Skip::OutsideYears);
    const std::optional<qint64> days = daysOf(event, first);
    if (!days)
        return skip(Skip::InvalidDate);
    // With kMaxEventDays at 60, an event of 61 days is skipped whole, not cut short.
    if (*days > HolidayImport::kMaxEventDays)
        return skip(Skip::TooLong);
    // Example: 2026-10-01 lasting 7 days ends 2026-10-07; an event running past 2100 is skipped
    // whole.
    const QDate last = first.addDays(*days - 1);
    if (!plausibleYear(last.year()))
        return skip(Skip::OutsideYears);
    const HolidayCalendar::Day holiday{*mark, nameForFile(name)};
    for (QDate day = first; day <= last; day = day.addDays(1))
        result.days.set(day, holiday);
}

// Only the direct VEVENT children of the calendar are read.
void readCalendar(icalcomponent* calendar, HolidayImport::Result& result)
{
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        readEvent(event, result);
}

// Built once; keptLines drops these exact lines, so the header appears only once however often the
// file is imported.
const QStringList& fileHeader()
{
    static const QStringList lines{
        QStringLiteral("# 我的节假日安排：补充或更改随程序发布的节假日安排，这里的日期优先，"
                       "程序升级时保留。"),
        QStringLiteral("# 每行一个日期：年-月-日 休或班 名称（休：放假；班：调休上班）。"
                       "以 # 开头的行不起作用。")};
    return lines;
}

// Matches the line mergedFile writes above the imported days.
bool isImportHeader(const QString& line)
{
    static const QRegularExpression header(QStringLiteral("^# 导入自“.*”$"));
    return header.match(line.trimmed()).hasMatch();
}

// A comment that is exactly four digits followed by 年, such as "# 2026 年".
bool isYearHeader(const QString& line)
{
    static const QRegularExpression header(QStringLiteral("^# \\d{4} 年$"));
    return header.match(line.trimmed()).hasMatch();
}

// The user's file without the lines of the dates the import brings and without the comments
// earlier imports wrote above dates that are now gone: importing a file again leaves the file
// as the first import did. The user's own lines and comments stay.
QStringList keptLines(const QString& text, const HolidayCalendar& imported)
{
    // The lines are walked from the bottom up, so that on reaching a header the code already knows
    // whether any kept date lies below it.
    QStringList lines;
    // Set by a kept date and cleared at each import header, so each import header is judged only
    // by the dates between it and the next import header below.
    bool datesBelowImport = false;
    // Cleared at each year header and import header, so a year header counts only the dates up to
    // the next header below it.
    bool datesBelowYear = false;
    const QStringList old = text.split(QLatin1Char('\n'));
    for (auto line = old.rbegin(); line != old.rend(); ++line) {
        QString kept = *line;
        // All of them: a line that kept one would lose it at the next import.
        while (kept.endsWith(QLatin1Char('\r')))
            kept.chop(1);
        if (fileHeader().contains(kept))
            continue;
        const QDate date = HolidayCalendar::dateOfLine(kept);
        // Example: under "# 导入自“a.ics”" and "# 2026 年", if 2026-10-01 is re-imported and
        // 2026-05-01 is the user's own, the first line goes and both headers stay; with only 10-01
        // below them, both headers go as well.
        if (date.isValid()) {
            if (imported.dayOn(date))
                continue;
            datesBelowImport = datesBelowYear = true;
        } else if (isYearHeader(kept)) {
            // exchange() returns the flag and clears it in one step, so a header with no kept date
            // below it is dropped.
            if (!std::exchange(datesBelowYear, false))
                continue;
        } else if (isImportHeader(kept)) {
            datesBelowYear = false;
            if (!std::exchange(datesBelowImport, false))
                continue;
        }
        // One blank line between parts, none at either end.
        if (kept.trimmed().isEmpty() && (lines.isEmpty() || lines.last().trimmed().isEmpty()))
            continue;
        lines.append(kept);
    }
    // Back in file order; a blank left at the top is removed below.
    std::reverse(lines.begin(), lines.end());
    if (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    return lines;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

namespace HolidayImport {

Result parseIcs(const QByteArray& data)
{
    Result result;
    // Anything that does not begin with BEGIN:VCALENDAR, after trimming or right after a UTF-8
    // byte order mark, returns a Result with isCalendar false, without calling libical.
    if (!data.trimmed().startsWith("BEGIN:VCALENDAR") && !data.startsWith("\xEF\xBB\xBF"
                                                                          "BEGIN:VCALENDAR"))
        return result;
    const std::unique_ptr<icalcomponent, ComponentFree> root(
        icalparser_parse_string(data.constData()));
    if (!root)
        return result;
    // isCalendar is set only when at least one VCALENDAR is found, so an XROOT holding none counts
    // as no calendar.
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
    // Counted once all events are read, so a day that two events set counts once, under its final
    // mark.
    result.holidays = result.days.count(HolidayCalendar::Mark::Holiday);
    result.workdays = result.days.count(HolidayCalendar::Mark::Workday);
    return result;
}

int Result::skippedEvents() const
{
    return std::accumulate(skipped.begin(), skipped.end(), 0);
}

// The reasons appear in the order of Skip, and those with a count of zero are left out.
QString Result::skippedText() const
{
    if (skippedEvents() == 0)
        return {};
    const auto reasonText = [](Skip reason, int count) {
        switch (reason) {
        case Skip::Unmarked:
            return QStringLiteral("%1 个标题未标明休或班").arg(count);
        case Skip::NotAllDay:
            return QStringLiteral("%1 个不是全天事件").arg(count);
        case Skip::InvalidDate:
            return QStringLiteral("%1 个日期无效").arg(count);
        case Skip::OutsideYears:
            return QStringLiteral("%1 个不在 %2—%3 年之间")
                .arg(count)
                .arg(kFirstYear)
                .arg(kLastYear);
        // TooLong falls through to the text after the switch; the loop below stops before Count.
        case Skip::TooLong:
        case Skip::Count:
            break;
        }
        return QStringLiteral("%1 个长于 %2 天").arg(count).arg(kMaxEventDays);
    };
    QStringList parts;
    for (int reason = 0; reason < int(Skip::Count); ++reason) {
        if (skipped[reason] > 0)
            parts << reasonText(Skip(reason), skipped[reason]);
    }
    QString text = QStringLiteral("跳过 %1 个事件：%2。")
                       .arg(skippedEvents())
                       .arg(parts.join(QStringLiteral("，")));
    // The hint on titles is added only when missing marks were a reason.
    if (skipped[int(Skip::Unmarked)] > 0) {
        text += QStringLiteral("\n节假日事件的标题应以“(休)”或“(班)”结尾，如“国庆节(休)”或"
                               "“国庆节 班”，或带有 X-APPLE-SPECIAL-DAY 标记。");
    }
    return text;
}

QByteArray mergedFile(const QByteArray& userFile, const HolidayCalendar& imported,
                      const QString& icsName)
{
    // The file is laid out as the header, a blank line, the user's kept lines and a blank line if
    // there are any, the import header, and then the imported days.
    QStringList lines = fileHeader();
    const QStringList kept = keptLines(LocalText::decode(userFile), imported);
    if (!kept.isEmpty())
        lines << QString() << kept;
    lines << QString() << QStringLiteral("# 导入自“%1”").arg(icsName);
    // Written as UTF-8 whatever the old file was: both readers take it.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + imported.toText(QString()))
        .toUtf8();
}

// Each early return carries imported false and a message saying that nothing was imported; the
// user's file stays untouched on any of them.
Outcome importInto(const QString& icsPath, const QString& userCalendarPath)
{
    const QString userName = fileName(userCalendarPath);
    QFile file(icsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("无法读取文件“%1”，没有导入任何日期。")
                           .arg(QDir::toNativeSeparators(icsPath))};
    // Reading one byte past the limit tells a larger file from one exactly at the limit without
    // reading it all.
    const QByteArray data = file.read(kMaxIcsBytes + 1);
    if (data.size() > kMaxIcsBytes) {
        return {false, QStringLiteral("“%1”大于 %2 MB，不像节假日日历，没有导入任何日期。")
                           .arg(fileName(icsPath))
                           .arg(kMaxIcsBytes / 1024 / 1024)};
    }
    const Result result = parseIcs(data);
    if (!result.isCalendar) {
        return {false, QStringLiteral("“%1”不是 iCalendar 日历文件（.ics），没有导入任何日期。")
                           .arg(fileName(icsPath))};
    }
    // A calendar whose events were all skipped says why through skippedText().
    if (result.days.size() == 0) {
        return {false, QStringLiteral("“%1”中没有可导入的节假日，没有导入任何日期。%2")
                           .arg(fileName(icsPath), result.skippedText())};
    }

    QByteArray oldBytes;
    QFile old(userCalendarPath);
    // When there is no user file, oldBytes stays empty and the merged file holds only the header
    // and the import.
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            return {false, QStringLiteral("无法读取“%1”，没有导入任何日期。")
                               .arg(QDir::toNativeSeparators(userCalendarPath))};
        }
        oldBytes = old.read(HolidayCalendar::kMaxFileBytes + 1);
        if (oldBytes.size() > HolidayCalendar::kMaxFileBytes) {
            return {false, QStringLiteral("“%1”大于 %2 KB，无法合并，没有导入任何日期。")
                               .arg(userName)
                               .arg(HolidayCalendar::kMaxFileBytes / 1024)};
        }
    }
    const QByteArray text = mergedFile(oldBytes, result.days, fileName(icsPath));
    // The merged text must also fit kMaxFileBytes, the size above which the calendar reader
    // ignores the file.
    if (text.size() > HolidayCalendar::kMaxFileBytes) {
        return {false, QStringLiteral("导入后“%1”将大于 %2 KB，没有导入任何日期。")
                           .arg(userName)
                           .arg(HolidayCalendar::kMaxFileBytes / 1024)};
    }
    // QSaveFile replaces the file only on commit(), so a failed or short write leaves the old file
    // as it was.
    QSaveFile out(userCalendarPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        return {false, QStringLiteral("无法写入“%1”，没有导入任何日期。")
                           .arg(QDir::toNativeSeparators(userCalendarPath))};
    }
    // Counts days, not events; a day that two events share counts once.
    QString message = QStringLiteral("已导入 %1 天（休 %2 天，班 %3 天）。")
                          .arg(result.days.size())
                          .arg(result.holidays)
                          .arg(result.workdays);
    return {true, message + result.skippedText()};
}

QFuture<Outcome> importInBackground(const QString& icsPath, const QString& userCalendarPath)
{
    // Held by a shared_ptr, so the promise outlives this function inside the pooled task.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    // The paths are captured by value and are used after the caller's strings may be gone.
    QThreadPool::globalInstance()->start([promise, icsPath, userCalendarPath] {
        promise->addResult(importInto(icsPath, userCalendarPath));
        promise->finish();
    });
    return future;
}

} // namespace HolidayImport
