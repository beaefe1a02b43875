#pragma once

#include <QString>
#include <QTime>

#include <optional>

// What a due plan does. The scheduler only decides when; these carry the plan out.
class PlanActions
{
public:
    virtual ~PlanActions() = default;

    // Reminders and countdowns: show the reminder window with this music, text and caption
    // (each kind has its own caption; without one the window uses the reminder's). A ring
    // caught up late names the time it was due.
    virtual void showReminder(const QString& musicPath, const QString& text,
                              const std::optional<QString>& caption,
                              const std::optional<QTime>& lateFrom) = 0;
    virtual void openFile(const QString& path) = 0;
    // The delay in seconds, and as the row stores it for the question.
    virtual void startShutdown(int delaySeconds, const QString& delayText, const QString& period) = 0;
};
