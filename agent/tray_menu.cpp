/*
 * Builds the tray icon and its popup menu of five actions, exposing the actions for callers to
 * connect; clicking the icon reuses the main-window action.
 */
#include "tray_menu.h"

#include "notices.h"

#include <QAction>
#include <QIcon>

namespace {

QAction* addItem(QMenu& menu, const char* objectName, const QString& text)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

} // namespace

TrayMenu::TrayMenu(QObject* parent)
    : QObject(parent),
      mainWindow(addItem(m_menu, "N1", QStringLiteral("主界面"))),
      announce(addItem(m_menu, "N2", QStringLiteral("整点报时"))),
      background(addItem(m_menu, "N3", QStringLiteral("后台运行"))),
      speak(addItem(m_menu, "N9", QStringLiteral("语音报时"))),
      exit(addItem(m_menu, "N8", QStringLiteral("退出")))
{
    m_menu.setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    announce->setCheckable(true);
    // Puts a separator above exit so quitting stands apart from the other items.
    m_menu.insertSeparator(exit);

    m_icon.setObjectName(QStringLiteral("bsTrayIcon1"));
    m_icon.setIcon(QIcon(QStringLiteral(":/agent/icons/yueshi.svg")));
    m_icon.setToolTip(kConfigTitle);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single or double click does what the menu's first item does; a right click is left to
        // the context menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            mainWindow->trigger();
    });
}
