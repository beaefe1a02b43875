#pragma once

#include <QLineEdit>

#include <optional>

// A hot-key entry field: one chord, shown as "Ctrl+F3" and kept as a stored hot-key code. As
// the Windows control it stands for, a key pressed without a modifier or with Shift alone is
// taken with Alt. Tab and Shift+Tab still move the focus on.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit HotKeyEdit(QWidget* parent = nullptr);

    int code() const { return m_code; }
    // A code that is no hot key is kept as it is, so saving does not change it, and shows empty.
    void setCode(int code);

    // The code a key press gives in this field; nothing for modifier keys alone and for keys
    // without a code.
    static std::optional<int> codeForPress(Qt::Key key, Qt::KeyboardModifiers modifiers);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int m_code = 0;
};
