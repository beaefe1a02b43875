#pragma once

#include <QTimeEdit>

// The time field of the editors (H:mm:ss). A time typed or pasted whole is read whole:
// QTimeEdit types into one section at a time, so after Ctrl+A it refuses every digit, and a
// colon typed after a section that filled itself skips the next section.
class TimeField : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TimeField(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeKey(QKeyEvent* event);
    void startOver();

    // What the field showed before the edit being validated: a paste is what was put in.
    QString m_shownText;
    // The digits and colons typed one after another since the last other key or click.
    QString m_typed;
    // The section a typed digit filled moved the cursor on to; -1 when it did not.
    int m_movedOnAt = -1;
};
