#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

// The agent's tray icon and its menu: the user's only handles on the agent.
class TrayMenu : public QObject
{
    Q_OBJECT
public:
    explicit TrayMenu(QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return m_icon; }
    QMenu& menu() { return m_menu; }

    QAction* const mainWindow;  // N1 主界面, also a click or double click on the icon
    QAction* const announce;    // N2 整点报时
    QAction* const background;  // N3 后台运行
    QAction* const speak;       // N9 语音报时
    QAction* const exit;        // N8 退出

private:
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};
