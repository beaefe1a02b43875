#pragma once

#include <QDialog>

#include <optional>

class QPlainTextEdit;

// 帮助文档: the help text in a read-only window of the agent's own. Handed to the desktop's
// opener, a .txt may find nothing but a terminal editor, which the opener cannot start.
// The window blocks no other window; Esc or 关闭 closes it.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("悦时电脑闹钟：帮助文档");
    static inline const QString kFileName = QStringLiteral("帮助文档.txt");

    explicit HelpWindow(QWidget* parent = nullptr);

    // The file's text: UTF-8, or GB18030 as a file written on Windows may be. None when the
    // file cannot be read.
    static std::optional<QString> readText(const QString& path);

    // Shows text from its start, the window brought to the front.
    void showText(const QString& text);
    QString text() const;

private:
    QPlainTextEdit* m_text;
};
