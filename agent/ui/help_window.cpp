/*
 * Builds the help window: a read-only monospaced text view above a right-aligned close button.
 * readText reads a file into text and needs no window. showText fills the view, sizes the window
 * only when it is not already open, and then brings it forward with the keyboard in the text.
 * Repeated calls reuse the same view, so new text replaces the old.
 */
#include "help_window.h"

#include "local_text.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(kTitle);

    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setAccessibleName(QStringLiteral("帮助文档"));
    m_text->setReadOnly(true);
    // A caret to move with the arrow keys and a screen reader to follow it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // The help lines its columns up with spaces.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("HelpClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    // Only the text view and the close button are direct child widgets; the layouts are not
    // widgets. Each takes its object name as its accessible description.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAccessibleDescription(control->objectName());
}

std::optional<QString> HelpWindow::readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LocalText::decode(file.readAll());
}

void HelpWindow::showText(const QString& text)
{
    m_text->setPlainText(text);
    m_text->moveCursor(QTextCursor::Start);
    // The size is worked out only when the window is not yet open, so a size the user chose for an
    // open window is kept when new text arrives.
    if (!isVisible()) {
        // Wide enough for the longest line, as far as the screen allows.
        const QFontMetrics metrics(m_text->font());
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // The width adds to the widest line the frame and the document margin on both sides, one
        // scroll bar, and the layout's side margins. With widest 600, frame 1, margin 4, scroll
        // bar 16 and side margins 11, it comes to 648. The height is 36 lines.
        QSize wanted(widest + 2 * m_text->frameWidth() +
                         2 * int(m_text->document()->documentMargin()) +
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                         layout()->contentsMargins().left() + layout()->contentsMargins().right(),
                     metrics.lineSpacing() * 36);
        if (const QScreen* screen = this->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
        // Never smaller than the layout's minimum, so the button and the text keep room.
        resize(wanted.expandedTo(minimumSizeHint()));
    }
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

QString HelpWindow::text() const
{
    return m_text->toPlainText();
}
