#pragma once

#include "agent_message_box.h"
#include "plan_actions.h"
#include "power_off.h"
#include "shutdown_countdown.h"

#include <QObject>

class SoundChannel;
class ReminderWindow;

// The agent's actions for due plans: reminders and countdowns go to the reminder window,
// launches to the file opener, shutdowns to the one shutdown count and its question.
class AgentActions : public QObject, public PlanActions
{
    Q_OBJECT
public:
    // powerOff is asked once the shutdown count has run out.
    AgentActions(ReminderWindow& reminderWindow, SoundChannel& clipChannel, PowerOff& powerOff,
                 QObject* parent = nullptr);

    void showReminder(const QString& musicPath, const QString& text,
                      const std::optional<QString>& caption,
                      const std::optional<QTime>& lateFrom) override;
    void openFile(const QString& path) override;
    void startShutdown(int delaySeconds, const QString& delayText, const QString& period) override;

    ShutdownCountdown& shutdownCountdown() { return m_countdown; }
    AgentMessageBox& messageBox() { return m_messageBox; }

signals:
    // The system took the request to power off: the agent ends.
    void poweringOff();

private:
    void playChimeToItsEnd();
    void powerOff();
    void powerOffAnswered(PowerOff::Answer answer, const QString& refusal);

    ReminderWindow& m_reminderWindow;
    SoundChannel& m_clipChannel;
    PowerOff& m_powerOff;
    AgentMessageBox m_messageBox;
    ShutdownCountdown m_countdown;
};
