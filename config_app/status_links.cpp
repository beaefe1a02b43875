/*
 * Two clickable labels for the status bar. link() makes each label and installs this widget as its
 * event filter. eventFilter() turns a left-button release inside a label into checkForUpdates() or
 * openFeedback(). The updater is started only when it exists as a file, and the feedback address
 * is opened only when it is a valid URL. Neither case reports a failure.
 */
#include "status_links.h"

#include "file_opener.h"
#include "server_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The updater beside the programs.
const QString kUpdater = QStringLiteral("Update");

} // namespace

StatusLinks::StatusLinks(const QString& programFolder, const SettingsFile& settings,
                         QWidget* parent)
    : QWidget(parent), m_programFolder(programFolder), m_settings(settings),
      m_update(link(QStringLiteral("LabelStatus_2"), QStringLiteral("检查更新"))),
      m_feedback(link(QStringLiteral("LabelStatus_3"), QStringLiteral("问题反馈")))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_update);
    layout->addWidget(m_feedback);
}

// The label is made a child of this widget, which therefore owns it. Its object name is what the
// constructor's caller sees it by.
QLabel* StatusLinks::link(const QString& name, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
}

void StatusLinks::checkForUpdates()
{
    const QString updater = QDir(m_programFolder).filePath(kUpdater);
    if (QFileInfo(updater).isFile())
        FileOpener::open(updater);
}

void StatusLinks::openFeedback()
{
    const QUrl page = ServerPages::address(m_settings, ServerPages::kFeedback);
    if (page.isValid())
        FileOpener::openAddress(page);
}

// A release outside the label's rectangle, or a release of another button, falls through to the
// base class and triggers nothing.
bool StatusLinks::eventFilter(QObject* watched, QEvent* event)
{
    // A click: the left button let go over the link it went down on.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (label == m_update)
                checkForUpdates();
            else if (label == m_feedback)
                openFeedback();
            // The click is consumed, so the label itself never handles this release.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
