#include "time_field.h"

#include "time_texts.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// A digit or colon as QTimeEdit knows it; full-width ones (a Chinese input method's) become
// their ASCII forms. Null for any other text.
QChar typedChar(const QString& text)
{
    if (text.size() != 1)
        return {};
    char16_t c = text.front().unicode();
    if (c >= 0xFF10 && c <= 0xFF1A) // full-width 0…9 and :
        c = c - 0xFF10 + u'0';
    return (c >= u'0' && c <= u':') ? QChar(c) : QChar();
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

TimeField::TimeField(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("H:mm:ss"));
    lineEdit()->installEventFilter(this);
}

QValidator::State TimeField::validate(QString& input, int& pos) const
{
    QString asIs = input;
    int asIsPos = pos;
    const QValidator::State state = QTimeEdit::validate(asIs, asIsPos);
    if (state == QValidator::Acceptable) {
        input = asIs;
        pos = asIsPos;
        return state;
    }
    // A paste, a drop or an input method's word replaced part of the text and ends at the
    // cursor. Where what was put in reads as a whole time, it is the time; the sections alone
    // would refuse it.
    const QString after = input.mid(pos);
    if (m_shownText.endsWith(after)) {
        for (int start = 0; start + 1 < pos && start + after.size() <= m_shownText.size();
             ++start) {
            if (!m_shownText.startsWith(QStringView(input).left(start)))
                break;
            if (const auto time = TimeTexts::parseTypedTime(input.mid(start, pos - start))) {
                input = textFromDateTime(QDateTime(date(), *time));
                pos = int(input.size());
                return QValidator::Acceptable;
            }
        }
    }
    input = asIs;
    pos = asIsPos;
    return state;
}

void TimeField::keyPressEvent(QKeyEvent* event)
{
    // Shift alone comes before every colon typed: it breaks no run.
    if (isModifierKey(event->key())) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = typedChar(event->text());
    if (typed.isNull() || event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
        startOver();
        QTimeEdit::keyPressEvent(event);
        return;
    }
    if (typed != event->text().front()) {
        QKeyEvent ascii(event->type(),
                        typed == u':' ? Qt::Key_Colon : Qt::Key_0 + typed.digitValue(),
                        event->modifiers(), QString(typed), event->isAutoRepeat());
        typeKey(&ascii);
        event->setAccepted(ascii.isAccepted());
        return;
    }
    typeKey(event);
}

void TimeField::typeKey(QKeyEvent* event)
{
    const QChar typed = event->text().front();
    m_typed += typed;
    const int movedOnAt = std::exchange(m_movedOnAt, -1);
    if (typed == u':') {
        // The section before it filled itself and the cursor moved on already: the colon
        // only says so. Passed on, it would skip the section the cursor is in.
        if (movedOnAt == currentSectionIndex()) {
            event->accept();
        } else {
            QTimeEdit::keyPressEvent(event);
        }
    } else {
        // Over several sections (Ctrl+A) QTimeEdit refuses every digit: typing starts in the
        // first of them.
        if (lineEdit()->selectedText().contains(u':'))
            setSelectedSection(sectionAt(lineEdit()->selectionStart()));
        const int before = currentSectionIndex();
        QTimeEdit::keyPressEvent(event);
        if (currentSectionIndex() != before)
            m_movedOnAt = currentSectionIndex();
    }
    // Typed from anywhere, a whole time is the time.
    if (const auto time = TimeTexts::parseTypedTime(m_typed)) {
        setTime(*time);
        if (m_typed.count(u':') == 1) {
            // H:mm: the seconds are 00 until typed.
            setSelectedSection(SecondSection);
            m_movedOnAt = currentSectionIndex();
        } else {
            lineEdit()->deselect();
            lineEdit()->end(false);
        }
    }
}

void TimeField::focusInEvent(QFocusEvent* event)
{
    startOver();
    QTimeEdit::focusInEvent(event);
}

bool TimeField::event(QEvent* event)
{
    // The text before what the event may change. QAbstractSpinBox updates its editor with
    // the editor's signals blocked, so the text is taken here rather than from textChanged.
    m_shownText = lineEdit()->text();
    return QTimeEdit::event(event);
}

bool TimeField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        // A middle-click paste, a drop and an input method go to the editor itself.
        m_shownText = lineEdit()->text();
        // A click puts the cursor somewhere else: what is typed next starts afresh.
        if (event->type() == QEvent::MouseButtonPress)
            startOver();
    }
    return QTimeEdit::eventFilter(watched, event);
}

void TimeField::startOver()
{
    m_typed.clear();
    m_movedOnAt = -1;
}
