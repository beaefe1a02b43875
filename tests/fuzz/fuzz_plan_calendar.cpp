// An .ics file a person imports as plans. What comes in is a row the programs can keep, and
// exported and imported again it is the same row.

#include "fuzz_support.h"

#include "plan_calendar.h"
#include "time_texts.h"

// Runs each input through the importer under one fixed setup, then checks every accepted row, and
// exports those rows and imports them again.
FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PlanTexts;
    const QByteArray input = Fuzz::bytesOf(data, size);
    PlanCalendar::ImportSetup setup;
    // A two-line holiday calendar, one line marked 休 and one marked 班, whose dates fall shortly
    // after setup.now.
    setup.week.calendar =
        HolidayCalendar::parse(QStringLiteral("2026-10-01 休 国庆\n2026-10-10 班 国庆\n"));
    setup.music = QStringLiteral("sound/a.mp3");
    // The evening before those dates; every one-off row that is accepted must lie after this
    // moment (checked below).
    setup.now = QDateTime(QDate(2026, 9, 30), QTime(21, 30));
    // Well within libFuzzer's second: a slow rule is refused, not waited for.
    setup.steppingBudgetMs = 200;

    const PlanCalendar::Result result = PlanCalendar::parseIcs(input, setup);
    // Called only so that its code runs on every result; the text is discarded.
    result.summaryText();
    // Accepted and refused rows together can never exceed kMaxEvents.
    Fuzz::check(result.rows.size() + result.refused.size() <= PlanCalendar::kMaxEvents,
                QStringLiteral("more than the events read"));
    for (const PlanRecord& row : result.rows) {
        PlanCalendar::rowText(row);
        Fuzz::check(row.kind == kReminder || row.kind == kCountdown,
                    QStringLiteral("kind ") + row.kind);
        // The time text must parse and print back unchanged, so only its canonical form is
        // accepted.
        const std::optional<QTime> time = TimeTexts::parseTime(row.time);
        Fuzz::check(time && TimeTexts::timeText(*time) == row.time,
                    QStringLiteral("time ") + row.time);
        Fuzz::check(!row.content.isEmpty(), QStringLiteral("no content"));
        // Countdowns and one-off rows need a full moment that is later than setup.now and no later
        // than kLastYear.
        if (row.kind == kCountdown || row.period == kOnce) {
            const std::optional<QDateTime> moment = TimeTexts::parseMoment(row.date, row.time);
            Fuzz::check(moment && *moment > setup.now &&
                            moment->date().year() <= PlanCalendar::kLastYear,
                        QStringLiteral("one-off at %1 %2").arg(row.date, row.time));
        }
    }
    // With no rows there is nothing to round-trip.
    if (result.rows.isEmpty())
        return 0;

    // Exported with the same week and now, so the second import sees the same context as the
    // first.
    const PlanCalendar::Export exported =
        PlanCalendar::exportRows(result.rows, setup.week, setup.now);
    Fuzz::check(exported.written == result.rows.size(),
                QStringLiteral("rows left out of the export"));
    const PlanCalendar::Result again = PlanCalendar::parseIcs(exported.ics, setup);
    Fuzz::check(again.refused.isEmpty(), QStringLiteral("an exported row refused"));
    // The whole lists are compared, so order and every field must survive the round trip.
    Fuzz::check(again.rows == result.rows, QStringLiteral("rows differ after export and import"));
    return 0;
}
