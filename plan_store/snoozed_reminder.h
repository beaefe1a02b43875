#pragma once

#include "plan_record.h"

#include <QDateTime>
#include <QString>

// The choices of 稍后提醒 in the reminder window, in minutes.
inline constexpr int kSnoozeMinutes[] = {5, 10, 15, 30};

// The one-off reminder that 稍后提醒 leaves in the plan table: due that many minutes after now,
// in whole seconds, with the music path and text of the reminder that rang, stored as the alarm
// editor stores a one-off reminder.
PlanRecord snoozedReminder(const QDateTime& now, int minutes, const QString& musicPath,
                           const QString& text);
