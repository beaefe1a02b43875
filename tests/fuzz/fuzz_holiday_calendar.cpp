// The holiday text files (节假日安排.txt, 我的节假日安排.txt) in UTF-8 or GB18030, as a person
// edits them: parsed, summed up for the settings page, and written back as the import writes.

#include "fuzz_support.h"

#include "holiday_calendar.h"
#include "local_text.h"

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = LocalText::decode(Fuzz::bytesOf(data, size));
    const HolidayCalendar calendar = HolidayCalendar::parse(text);
    const HolidayCalendar::Coverage coverage = calendar.coverage();
    Workdays::coverageText(coverage, 2026);
    calendar.problemSummary();
    calendar.problemText(HolidayCalendar::kUserFileName);
    Fuzz::check(calendar.count(HolidayCalendar::Mark::Holiday) +
                        calendar.count(HolidayCalendar::Mark::Workday) ==
                    calendar.size(),
                QStringLiteral("a day neither 休 nor 班"));

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QDate date = HolidayCalendar::dateOfLine(line);
        if (!date.isValid())
            continue;
        Workdays::isWorkday(date, true, calendar, [](const QString&) { return true; });
    }

    // The calendar written out reads back as the same calendar, with no line it cannot read.
    const HolidayCalendar again =
        HolidayCalendar::parse(calendar.toText(QStringLiteral("# 我的节假日安排")));
    Fuzz::check(again == calendar, QStringLiteral("written calendar reads back otherwise"));
    Fuzz::check(again.skippedLines() == 0, QStringLiteral("written calendar has unreadable lines"));
    return 0;
}
