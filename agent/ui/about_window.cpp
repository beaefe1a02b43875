/*
 * Builds the about dialog from labels in fixed pixel fonts, lays them out, and fixes the window at
 * the layout's size but never under 298 × 144. The picture, the name and the site line are watched
 * by the dialog's own event filter, which turns a left-button release on any of them into
 * makerPageRequested; other events pass through unchanged.
 */
#include "about_window.h"

#include "agent_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
const QString kVersion = QStringLiteral("Version 6.4.1");
const QColor kGreen(0, 128, 0);

// Pixel size rather than point size, so the text keeps the same pixel height whatever the screen's
// resolution setting.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& family,
              int pixelSize, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    return l;
}
} // namespace

// Title and close button only: with CustomizeWindowHint the minimize and maximize buttons are left
// out.
AboutWindow::AboutWindow(const QString& site, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("关于"));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedSize(65, 65);
    image->setPixmap(agentIcon().pixmap(64, 64));
    image->setAccessibleName(QStringLiteral("悦时电脑闹钟"));

    const QString comic = QStringLiteral("Comic Sans MS");
    QLabel* name = label(this, "ProductName", QStringLiteral("悦时电脑闹钟"), comic, 27, true);
    QLabel* version = label(this, "Version", kVersion, QStringLiteral("Arial"), 13, true);
    // An empty site shows a not-set line instead of a blank one.
    QLabel* siteLine = label(this, "Label2", site.isEmpty() ? QStringLiteral("官方网站：未设置") : site,
                             comic, 13, false);
    QLabel* author = label(this, "Label1", QStringLiteral("作者：悦时工作室"), comic, 13, false);
    QLabel* contact = label(this, "Label4", QStringLiteral("联系方式：官方网站“问题反馈”"), comic, 13, false);

    // The classic arrangement, sized by the desktop's fonts: the name over the version, the
    // picture beside the three lines. At least the classic 298 × 144.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(siteLine);
    lines->addWidget(author);
    lines->addWidget(contact);
    lines->addStretch();
    auto* lower = new QHBoxLayout;
    lower->setSpacing(19);
    lower->addWidget(image, 0, Qt::AlignTop);
    lower->addLayout(lines, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 8, 16, 8);
    layout->setSpacing(0);
    auto* title = new QVBoxLayout;
    title->setSpacing(0);
    title->addWidget(name);
    title->addWidget(version, 0, Qt::AlignRight); // under the end of the name
    auto* titleRow = new QHBoxLayout;
    titleRow->addLayout(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);
    layout->addSpacing(2);
    layout->addLayout(lower);
    // For example, a layout hint of 280 × 160 gives a fixed size of 298 × 160.
    setFixedSize(layout->sizeHint().expandedTo(QSize(298, 144)));

    for (QLabel* green : {name, version})
        green->setStyleSheet(QStringLiteral("color: %1;").arg(kGreen.name()));
    // The picture is clickable too but keeps the normal cursor.
    for (QLabel* link : {name, siteLine}) {
        link->setCursor(Qt::PointingHandCursor);
    }
    for (QLabel* clickable : {image, name, siteLine})
        clickable->installEventFilter(this);
    // Each direct child widget, the labels here, takes its object name as accessible description;
    // the layouts are not widgets and are skipped.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAccessibleDescription(control->objectName());
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit makerPageRequested();
        // The release is consumed, so the label does nothing further with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
