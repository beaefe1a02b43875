#pragma once

#include <QMessageBox>
#include <QQueue>
#include <QStringList>

// The agent's one message dialog. It blocks no window of the agent: its caller waits for the
// answer, the reminder window does not. Tests queue the answers instead of clicking and, once
// they ask for it, read back what was shown; the running agent keeps nothing.
class AgentMessageBox
{
public:

    void showError(const QString& text);
    void showWarning(const QString& caption, const QString& text);
    void showInformation(const QString& text);
    QMessageBox::StandardButton askYesNo(const QString& text);
    // A warning with a choice; the first of OK or Yes is the default, Escape cancels.
    QMessageBox::StandardButton askWarning(const QString& text, QMessageBox::StandardButtons buttons);

    void setNextAnswer(QMessageBox::StandardButton answer) { m_answers.enqueue(answer); }
    void keepShownTexts() { m_keepShown = true; }
    const QStringList& shownTexts() const { return m_shown; }

private:
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, QMessageBox::StandardButtons buttons);

    QQueue<QMessageBox::StandardButton> m_answers;
    bool m_keepShown = false;
    QStringList m_shown;
};
