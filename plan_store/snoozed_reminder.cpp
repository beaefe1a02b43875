#include "snoozed_reminder.h"

#include "plan_periods.h"
#include "time_texts.h"

PlanRecord snoozedReminder(const QDateTime& now, int minutes, const QString& musicPath,
                           const QString& text)
{
    // The stored time has no fractions: cut them before adding, so that the date and the time
    // come from one and the same moment.
    const QDateTime due = now.addMSecs(-now.time().msec()).addSecs(qint64(minutes) * 60);
    const QDate day = due.date();
    const PeriodFields fields =
        periodFields(PlanPeriod::Once, TimeTexts::dateText(day), TimeTexts::weekdayChar(day),
                     TimeTexts::dayOfMonthText(day));
    PlanRecord record;
    record.kind = PlanTexts::kReminder;
    record.weekday = fields.weekday;
    record.date = fields.date;
    record.time = TimeTexts::timeText(due.time());
    record.path = musicPath;
    record.content = text;
    record.period = fields.period;
    return record;
}
