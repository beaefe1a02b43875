// An .ics file a person imports, merged into the user's holiday file. Input: the .ics, then
// after a NUL byte the user's file as it was (none without one).

#include "fuzz_support.h"

#include "holiday_import.h"
#include "local_text.h"

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytesOf(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray ics = nul < 0 ? input : input.left(nul);
    const QByteArray userFile = nul < 0 ? QByteArray() : input.mid(nul + 1);

    const HolidayImport::Result result = HolidayImport::parseIcs(ics);
    result.skippedText();
    Fuzz::check(result.holidays + result.workdays == result.days.size(),
                QStringLiteral("day counts"));
    const HolidayCalendar::Coverage coverage = result.days.coverage();
    for (const QList<int>& years : {coverage.fullYears, coverage.partYears}) {
        for (int year : years)
            Fuzz::check(year >= HolidayImport::kFirstYear && year <= HolidayImport::kLastYear,
                        QStringLiteral("imported year %1").arg(year));
    }
    if (result.days.size() == 0)
        return 0; // the import writes nothing

    // Every imported day reads back as imported, and the file has no line more that the
    // calendar cannot read.
    const HolidayCalendar old = HolidayCalendar::parse(LocalText::decode(userFile));
    const QByteArray merged =
        HolidayImport::mergedFile(userFile, result.days, QStringLiteral("节假日.ics"));
    const HolidayCalendar written = HolidayCalendar::parse(LocalText::decode(merged));
    HolidayCalendar expected = written;
    expected.merge(result.days);
    Fuzz::check(expected == written, QStringLiteral("an imported day reads back otherwise"));
    Fuzz::check(written.skippedLines() <= old.skippedLines(),
                QStringLiteral("%1 unreadable lines after the import, %2 before")
                    .arg(written.skippedLines())
                    .arg(old.skippedLines()));
    // Imported again, the file stays as it is.
    Fuzz::check(HolidayImport::mergedFile(merged, result.days, QStringLiteral("节假日.ics")) ==
                    merged,
                QStringLiteral("a second import changes the file"));
    return 0;
}
