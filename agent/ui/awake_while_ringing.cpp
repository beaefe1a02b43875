/*
 * Holds an idle inhibitor from a wake for a plan until the reminder window hides or the
 * single-shot timer ends, whichever comes first. Both paths end in letGo, which stops the timer
 * and releases the hold.
 */
#include "awake_while_ringing.h"

#include <QEvent>
#include <QWidget>

AwakeWhileRinging::AwakeWhileRinging(QWidget& reminderWindow, std::chrono::milliseconds longest, QObject* parent)
    : QObject(parent), m_window(reminderWindow)
{
    m_longest.setSingleShot(true);
    m_longest.setInterval(longest);
    connect(&m_longest, &QTimer::timeout, this, &AwakeWhileRinging::letGo);
    m_window.installEventFilter(this);
}

void AwakeWhileRinging::woke()
{
    // A window that is not showing means nothing rings, so no hold is taken.
    if (!m_window.isVisible())
        return;
    m_inhibitor.hold(QStringLiteral("闹钟提醒正在响铃"));
    m_longest.start();
}

bool AwakeWhileRinging::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Hide && holding())
        letGo();
    return QObject::eventFilter(watched, event);
}

void AwakeWhileRinging::letGo()
{
    m_longest.stop();
    m_inhibitor.release();
}
