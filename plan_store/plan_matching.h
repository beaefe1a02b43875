#pragma once

#include "plan_record.h"

#include <QDateTime>

#include <functional>

// Whether a work-day plan counts on that date (Workdays::isWorkday).
using WorkdayTest = std::function<bool(QDate day)>;

// Whether the row is due in the second of moment: its stored texts equal, to the character,
// the texts made from that moment. The work-day test is asked only when the time matches.
bool isDue(const PlanRecord& row, const QDateTime& moment, const WorkdayTest& isWorkday);

// False when the row can never fall due on DAY or after it: a one-off row (a countdown, or a
// row of 一次) dated before DAY or with no date at all. Repeating rows always can.
bool canFallDueFrom(const PlanRecord& row, QDate day);
