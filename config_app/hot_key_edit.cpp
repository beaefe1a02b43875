/*
 * Implements HotKeyEdit. It catches key presses ahead of the window's shortcuts, turns them into a
 * stored code through codeForPress, and shows that code with HotKeyCode::displayText in setCode.
 * Tab and Backtab pressed without Ctrl or Alt go on to move the focus.
 */
#include "hot_key_edit.h"

#include "hot_key_code.h"

#include <QKeyEvent>

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true); // typed text never gets in; keys are taken in keyPressEvent
    setContextMenuPolicy(Qt::NoContextMenu);
    // With the input method off, composed text never reaches the field.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void HotKeyEdit::setCode(int code)
{
    m_code = code;
    setText(HotKeyCode::displayText(code));
}

std::optional<int> HotKeyEdit::codeForPress(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Modifier and lock keys on their own give no code, so the code already shown stays while a
    // chord is still being held.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return std::nullopt;
    default:
        break;
    }
    std::optional<int> code = HotKeyCode::fromKey(key, modifiers);
    if (!code)
        return std::nullopt;
    // With neither Ctrl nor Alt in the code, Alt is added: a plain F3 becomes Alt+F3.
    if ((*code & (HotKeyCode::kCtrl | HotKeyCode::kAlt)) == 0)
        *code |= HotKeyCode::kAlt;
    return code;
}

bool HotKeyEdit::event(QEvent* event)
{
    // Shortcuts of the window (Alt+S on the stopwatch, Alt+F4) must not swallow a chord
    // meant for this field.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Backtab are left to the normal handling, so focus moves still work.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const auto key = Qt::Key(event->key());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // QWidget's handler is called, not QLineEdit's, so the line edit does not handle the key
        // itself.
        QWidget::keyPressEvent(event); // focus moves on
        return;
    }
    // The key is accepted even when it gives no code, so it does not reach the parent.
    event->accept();
    if (const std::optional<int> code = codeForPress(key, modifiers))
        setCode(*code);
}
