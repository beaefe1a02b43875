// A plan row's texts as a person or another program stores them in the plan table, and the
// boxes of the countdown and shutdown pages. Input, separated by NUL bytes: kind, weekday,
// date, time, period, the four countdown boxes (days, hours, minutes, seconds), the shutdown
// delay.

#include "fuzz_support.h"

#include "countdown_span.h"
#include "plan_matching.h"
#include "plan_record.h"
#include "shutdown_countdown.h"
#include "time_texts.h"

FUZZ_INITIALIZE

namespace {

bool mondayToFriday(QDate day)
{
    return day.dayOfWeek() <= 5;
}

// Days where rules go wrong: month and year ends, a leap day, the days summer time starts and
// ends.
const QDate kDays[] = {QDate(2028, 2, 29), QDate(2027, 2, 28), QDate(2026, 12, 31),
                       QDate(2027, 1, 1),  QDate(2026, 3, 29), QDate(2026, 10, 25),
                       QDate(2026, 4, 30), QDate(2026, 5, 31)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::parts(data, size);
    const auto part = [&parts](int i) { return QString::fromUtf8(parts.value(i)); };
    PlanRecord row;
    row.kind = part(0);
    row.weekday = part(1);
    row.date = part(2);
    row.time = part(3);
    row.period = part(4);

    // What is read is what the programs write back.
    const std::optional<QDate> date = TimeTexts::parseDate(row.date);
    if (date)
        Fuzz::check(TimeTexts::parseDate(TimeTexts::dateText(*date)) == date,
                    QStringLiteral("date text"));
    const std::optional<QTime> time = TimeTexts::parseTime(row.time);
    if (time)
        Fuzz::check(TimeTexts::parseTime(TimeTexts::timeText(*time)) == time,
                    QStringLiteral("time text"));
    if (const std::optional<QTime> typed = TimeTexts::parseTypedTime(row.time))
        Fuzz::check(TimeTexts::parseTime(TimeTexts::timeText(*typed)) == typed,
                    QStringLiteral("typed time"));
    const std::optional<QDateTime> moment = TimeTexts::parseMoment(row.date, row.time);
    Fuzz::check(moment.has_value() == (date && time),
                QStringLiteral("moment without date and time"));

    QList<QDate> days(std::begin(kDays), std::end(kDays));
    if (date)
        days << *date << date->addDays(-1) << date->addDays(1);
    for (const QDate& day : days) {
        const bool canFall = canFallDueOn(row, day, mondayToFriday);
        if (!time)
            continue;
        const QDateTime at(day, *time);
        // The row is due at its second only on a day it can fall due on.
        if (isDue(row, at, mondayToFriday))
            Fuzz::check(canFallDueOn(row, at.date(), mondayToFriday) &&
                            TimeTexts::timeText(at.time()) == row.time,
                        QStringLiteral("due on a day it cannot fall due"));
        else if (canFall && at.date() == day && at.time() == *time &&
                 row.time == TimeTexts::timeText(*time))
            Fuzz::fail(QStringLiteral("not due at its own time on a day it falls due"));
    }

    const CountdownSpan::Result span = CountdownSpan::compute(part(5), part(6), part(7), part(8));
    if (const auto* seconds = std::get_if<CountdownSpan::Seconds>(&span)) {
        Fuzz::check(seconds->value >= std::numeric_limits<qint32>::min() &&
                        seconds->value <= std::numeric_limits<qint32>::max(),
                    QStringLiteral("span out of range"));
        CountdownSpan::target(QDateTime(QDate(2026, 3, 29), QTime(1, 30)), seconds->value);
    }

    if (const std::optional<int> delay = parseShutdownDelay(part(9)))
        Fuzz::check(*delay >= 0, QStringLiteral("negative shutdown delay"));
    return 0;
}
