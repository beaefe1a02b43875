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
    // Under the title in the tool tip: the next plan.
    void setNextPlan(const QString& text);
    QMenu& menu() { return m_menu; }

private:
    // Before the items, which it makes.
    QMenu m_menu;
    QSystemTrayIcon m_icon;

public:
    QAction* const mainWindow;  // N1 主界面, also a click or double click on the icon
    QAction* const announce;    // N2 整点报时
    QAction* const background;  // N3 后台运行
    QAction* const speak;       // N9 语音报时
    QAction* const exit;        // N8 退出
    QAction* const clock;       // N13 显示时钟 / 隐藏时钟
    QAction* const timeSync;    // N12 校对时间
    QMenu* const help;          // N5 帮助
    QAction* const helpText;    // N11 帮助文档
    QAction* const homePage;    // N4 官方网站
    QAction* const feedback;    // N6 问题反馈
    QAction* const checkUpdate; // N10 检查更新
    QAction* const about;       // N7 关于

    static inline const QString kShowClock = QStringLiteral("显示时钟");
    static inline const QString kHideClock = QStringLiteral("隐藏时钟");
};
