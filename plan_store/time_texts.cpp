/*
 * Formats dates and times into the plan table's fixed texts and parses them back. Weekday
 * characters are kept Sunday first, and sundayFirstIndex maps Qt's Monday-first count onto that
 * order. Each parser matches a fixed pattern, builds the QDate or QTime, and returns none when Qt
 * calls it invalid.
 */
#include "time_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace TimeTexts {

const QStringList& weekdayChars()
{
    static const QStringList chars{
        QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    return chars;
}

const QStringList& weekdayNames()
{
    // Built once from weekdayChars, so both lists share order and index.
    static const QStringList names = [] {
        QStringList result;
        for (const QString& c : weekdayChars())
            result << QStringLiteral("星期") + c;
        return result;
    }();
    return names;
}

QString dateText(QDate date)
{
    // Month and day are not padded: 3 April 2011 gives 2011-4-3.
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString timeText(QTime time)
{
    // Only the hour is unpadded: 8 h 5 min gives 8:05:00.
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString dayOfMonthText(QDate date)
{
    return QString::number(date.day()) + QStringLiteral("号");
}

static int sundayFirstIndex(QDate date)
{
    // Sunday's 7 % 7 is 0 and Monday stays 1, matching the Sunday-first lists.
    return date.dayOfWeek() % 7; // Qt counts Monday = 1 … Sunday = 7
}

QString weekdayChar(QDate date)
{
    return weekdayChars().at(sundayFirstIndex(date));
}

QString weekdayName(QDate date)
{
    return weekdayNames().at(sundayFirstIndex(date));
}

QString weekdayNameOf(const QString& weekdayChar)
{
    return QStringLiteral("星期") + weekdayChar;
}

std::optional<QDate> parseDate(const QString& text)
{
    // The back-reference \2 demands the same separator twice, so 2011-4/3 fails; 2011-2-30 passes
    // the pattern and is dropped by isValid.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,4})([-/])(\d{1,2})\2(\d{1,2})\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2}):(\d{1,2})\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Up to two digits per field pass the pattern, so 25:00:00 matches and is then refused by
    // isValid.
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QTime> parseTypedTime(const QString& text)
{
    QString narrow = text;
    // U+FF1A maps to '0' + 10, which is ':', so one subtraction covers the digits and the colon;
    // U+FF15 becomes '5'.
    for (QChar& c : narrow) {
        // U+FF10…U+FF19 are the full-width digits, U+FF1A the full-width colon.
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF1A)
            c = QChar(c.unicode() - 0xFF10 + '0');
    }
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(narrow);
    if (!match.hasMatch())
        return std::nullopt;
    // Absent seconds capture an empty text that toInt reads as 0, so 8:05 gives 8:05:00; minutes
    // need two digits, so 8:5 fails.
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QDateTime> parseMoment(const QString& date, const QString& time)
{
    const auto day = parseDate(date);
    const auto clockTime = parseTime(time);
    if (!day || !clockTime)
        return std::nullopt;
    // Either part failing yields none, never a moment with a default date or time.
    return QDateTime(*day, *clockTime);
}

} // namespace TimeTexts
