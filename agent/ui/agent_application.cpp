/*
 * Catches a std::exception thrown during event delivery, shows its message, and reports the event
 * unhandled.
 */
#include "agent_application.h"

#include <exception>

bool AgentApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        m_errorBox.showError(QString::fromStdString(error.what()));
    }
    return false;
}
