/*
 * Translates between the period radio buttons and the stored period words, and fills a row's three
 * period-dependent texts. It also gives the editors their derived answers: whether a one-off plan
 * has passed, which controls to show, and the folder of a chosen path.
 */
#include "plan_periods.h"

#include "plan_record.h"
#include "time_texts.h"

using namespace PlanTexts;

QString periodWord(PlanPeriod period)
{
    switch (period) {
    case PlanPeriod::Once:
        return kOnce;
    case PlanPeriod::Daily:
        return kDaily;
    case PlanPeriod::Weekly:
        return kWeekly;
    case PlanPeriod::Workday:
        return kWorkday;
    case PlanPeriod::Monthly:
        return kMonthly;
    }
    // Reached only for a value outside the five enumerators.
    return kOnce;
}

PlanPeriod periodFromWord(const QString& word)
{
    // Once is not searched, because it is the result for every unmatched word anyway.
    for (PlanPeriod period : {PlanPeriod::Daily, PlanPeriod::Weekly, PlanPeriod::Workday, PlanPeriod::Monthly}) {
        if (periodWord(period) == word)
            return period;
    }
    return PlanPeriod::Once;
}

PeriodFields periodFields(PlanPeriod period, const QString& dateText, const QString& weekdayText,
                          const QString& dayOfMonthText)
{
    PeriodFields fields{periodWord(period), kNone, kNone};
    if (period == PlanPeriod::Once)
        fields.date = dateText;
    else if (period == PlanPeriod::Weekly)
        fields.weekday = weekdayText;
    else if (period == PlanPeriod::Monthly)
        fields.date = dayOfMonthText;
    return fields;
}

bool oneOffHasPassed(const PeriodFields& fields, const QString& timeText, const QDateTime& now)
{
    if (fields.period != kOnce)
        return false;
    const auto moment = TimeTexts::parseMoment(fields.date, timeText);
    // A moment equal to now counts as passed.
    return moment && *moment <= now;
}

QString savedText(const QString& success, bool passed)
{
    if (!passed)
        return success;
    return success + QStringLiteral("\n注意：所设时间已经过去，此计划不会执行。");
}

PeriodControls periodControls(PlanPeriod period)
{
    return {period == PlanPeriod::Weekly, period == PlanPeriod::Once, period == PlanPeriod::Monthly};
}

QString folderPart(const QString& path)
{
    // Without a slash, lastIndexOf gives -1, so left(0) yields an empty text; "C:/a/b.mp3" gives
    // "C:/a/".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}
