// An .ics file a person imports, merged into the user's holiday file. Input: the .ics, then
// after a NUL byte the user's file as it was (absent without one).

#include "fuzz_support.h"

#include "holiday_import.h"
#include "local_text.h"

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytesOf(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray ics = nul < 0 ? input : input.left(nul);

    const HolidayImport::Result result = HolidayImport::parseIcs(ics);
    result.skippedText();
    Fuzz::check(result.holidays + result.workdays == result.days.size(), QStringLiteral("day counts"));
    const HolidayCalendar::Coverage coverage = result.days.coverage();
    for (const QList<int>& years : {coverage.fullYears, coverage.partYears}) {
        for (int year : years)
            Fuzz::check(year >= HolidayImport::kFirstYear && year <= HolidayImport::kLastYear,
                        QStringLiteral("imported year %1").arg(year));
    }

    const QString icsPath = Fuzz::scratchFile(QStringLiteral("holidays.ics"));
    const QString userPath = Fuzz::scratchFile(HolidayCalendar::kUserFileName);
    Fuzz::writeFile(icsPath, ics);
    QFile::remove(userPath);
    HolidayCalendar old;
    if (nul >= 0) {
        Fuzz::writeFile(userPath, input.mid(nul + 1));
        old = HolidayCalendar::readFile(userPath);
    }
    const HolidayImport::Outcome outcome = HolidayImport::importInto(icsPath, userPath);
    if (!outcome.imported)
        return 0;

    // Every imported day reads back as imported, and the file has no line more that the
    // calendar cannot read.
    const HolidayCalendar written = HolidayCalendar::readFile(userPath);
    HolidayCalendar expected = written;
    expected.merge(result.days);
    Fuzz::check(expected == written, QStringLiteral("an imported day reads back otherwise"));
    Fuzz::check(written.skippedLines() <= old.skippedLines(),
                QStringLiteral("%1 unreadable lines after the import, %2 before")
                    .arg(written.skippedLines())
                    .arg(old.skippedLines()));
    return 0;
}
