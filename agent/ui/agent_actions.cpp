#include "agent_actions.h"

#include "sound_channel.h"
#include "file_opener.h"
#include "plan_record.h"
#include "reminder_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
const QString kChime = QStringLiteral(":/agent/sound/chimes.wav");
// The chime lasts under a second; a sound server that never says it ended must not hold the
// question back.
constexpr int kChimeWaitMs = 3000;
} // namespace

AgentActions::AgentActions(ReminderWindow& reminderWindow, SoundChannel& clipChannel,
                           PowerOff& powerOff, QObject* parent)
    : QObject(parent), m_reminderWindow(reminderWindow), m_clipChannel(clipChannel),
      m_powerOff(powerOff)
{
    connect(&m_countdown, &ShutdownCountdown::expired, this, &AgentActions::powerOff);
    connect(&m_powerOff, &PowerOff::answered, this, &AgentActions::powerOffAnswered);
}

void AgentActions::showReminder(const QString& musicPath, const QString& text,
                                const std::optional<QString>& caption,
                                const std::optional<QTime>& lateFrom)
{
    m_reminderWindow.showReminder(musicPath, text, caption, lateFrom);
}

void AgentActions::openFile(const QString& path)
{
    const int result = FileOpener::open(path);
    if (!FileOpener::succeeded(result))
        m_messageBox.showWarning(FileOpener::kFailureCaption, FileOpener::failureText(result));
}

void AgentActions::startShutdown(int delaySeconds, const QString& delayText, const QString& period)
{
    m_countdown.start(delaySeconds);
    playChimeToItsEnd();

    // The count runs on while the question is open.
    const bool once = period == PlanTexts::kOnce;
    const QString text = QStringLiteral("您的电脑将在") + delayText +
                         (once ? QStringLiteral("秒之后关机。\n按‘确定’继续执行，按‘取消’取消关机。")
                               : QStringLiteral("秒之后关机。\n按‘是的’继续执行，按‘取消’取消关机。"));
    const QMessageBox::StandardButton goOn = once ? QMessageBox::Ok : QMessageBox::Yes;
    if (m_messageBox.askWarning(text, goOn | QMessageBox::Cancel) != goOn)
        m_countdown.cancel();
}

void AgentActions::playChimeToItsEnd()
{
    // Waits in an event loop of its own, so the plans and the count go on meanwhile.
    QEventLoop wait;
    bool ended = false;
    const auto connection = connect(&m_clipChannel, &SoundChannel::clipsFinished, &wait, [&] {
        ended = true;
        wait.quit();
    });
    m_clipChannel.playClipsInOrder({kChime});
    if (!ended) {
        QTimer::singleShot(kChimeWaitMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    disconnect(connection);
}

void AgentActions::powerOff()
{
    // The plans, the tray and the hot keys go on while the system asks for authorisation.
    m_powerOff.request();
}

void AgentActions::powerOffAnswered(PowerOff::Answer answer, const QString& refusal)
{
    switch (answer) {
    case PowerOff::Answer::Taken:
        // Also ends a question still on the screen.
        emit poweringOff();
        return;
    case PowerOff::Answer::Refused:
        // The plans must go on when the system said no: the agent stays.
        m_messageBox.showError(QStringLiteral("无法关机：%1").arg(refusal));
        return;
    case PowerOff::Answer::NoAnswer:
        // The system may still power off once the prompt is answered; until then the plans
        // go on, and nothing is claimed either way.
        return;
    }
}
