/*
 * Every show and ask method funnels into ask with its own caption and button set. ask records the
 * text when asked to keep it, hands out a queued answer if one waits, and otherwise shows a box
 * and blocks only the caller in a local event loop until the box finishes, returning the button
 * chosen.
 */
#include "agent_message_box.h"

#include "window_placement.h"

#include <QAbstractButton>
#include <QEventLoop>

void AgentMessageBox::showError(const QString& text)
{
    ask(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok);
}

void AgentMessageBox::showWarning(const QString& caption, const QString& text)
{
    ask(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

void AgentMessageBox::showInformation(const QString& text)
{
    ask(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok);
}

QMessageBox::StandardButton AgentMessageBox::askYesNo(const QString& text)
{
    return ask(QMessageBox::Question, QStringLiteral("确认"), text, QMessageBox::Yes | QMessageBox::No);
}

QMessageBox::StandardButton AgentMessageBox::askWarning(const QString& text,
                                                        QMessageBox::StandardButtons buttons)
{
    return ask(QMessageBox::Warning, QStringLiteral("警告"), text, buttons);
}

QMessageBox::StandardButton AgentMessageBox::ask(QMessageBox::Icon icon, const QString& caption,
                                                 const QString& text,
                                                 QMessageBox::StandardButtons buttons)
{
    // Recorded before the queued-answer check, so texts answered from the queue are kept as well.
    if (m_keepShown)
        m_shown << text;
    // Queued answers are used first in, first out, and no box appears.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // Modeless, on top like the reminder window, and without a parent: a ringing reminder
    // beneath it keeps its buttons and keys, and nothing of the agent waits for it but the
    // caller, which gets its answer from the box's own event loop.
    QMessageBox box(icon, caption, text, buttons);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::NonModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Only buttons in the requested set exist; the others return null and are skipped.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    if (QAbstractButton* yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("是(&Y)"));
    if (QAbstractButton* no = box.button(QMessageBox::No))
        no->setText(QStringLiteral("否(&N)"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
    QEventLoop answered;
    QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    WindowPlacement::keepClear(box, false);
    box.raise();
    box.activateWindow();
    answered.exec(QEventLoop::DialogExec);
    // For standard buttons the box's result is the button that was clicked.
    return static_cast<QMessageBox::StandardButton>(box.result());
}
