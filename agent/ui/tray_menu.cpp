/*
 * Builds the agent's tray icon and its context menu and hands out the menu's actions, which other
 * code connects. The actions are created in the order their members are declared and then moved
 * into the order shown. The tool tip carries the next plan under the title.
 */
#include "tray_menu.h"

#include "agent_icon.h"
#include "next_run.h"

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

// Members are initialised in declaration order; m_menu is declared first, so it exists before
// addItem puts each action into it.
TrayMenu::TrayMenu(QObject* parent)
    : QObject(parent),
      mainWindow(addItem(m_menu, "N1", QStringLiteral("主界面"))),
      announce(addItem(m_menu, "N2", QStringLiteral("整点报时"))),
      background(addItem(m_menu, "N3", QStringLiteral("后台运行"))),
      speak(addItem(m_menu, "N9", QStringLiteral("语音报时"))),
      exit(addItem(m_menu, "N8", QStringLiteral("退出"))),
      clock(addItem(m_menu, "N13", kShowClock)),
      timeSync(addItem(m_menu, "N12", QStringLiteral("校对时间"))),
      help(m_menu.addMenu(QStringLiteral("帮助"))),
      helpText(addItem(*help, "N11", QStringLiteral("帮助文档"))),
      homePage(addItem(*help, "N4", QStringLiteral("官方网站"))),
      feedback(addItem(*help, "N6", QStringLiteral("问题反馈"))),
      checkUpdate(addItem(*help, "N10", QStringLiteral("检查更新"))),
      about(addItem(*help, "N7", QStringLiteral("关于")))
{
    m_menu.setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    announce->setCheckable(true);
    help->setObjectName(QStringLiteral("N5"));
    // The submenu and the action that shows it in the parent menu both carry N5, so either can be
    // found by that name.
    help->menuAction()->setObjectName(QStringLiteral("N5"));
    // Top to bottom: 主界面, 显示时钟, 整点报时, 校对时间, 后台运行, 语音报时, 帮助, 退出.
    m_menu.insertAction(announce, clock);
    m_menu.insertAction(background, timeSync);
    m_menu.insertAction(exit, help->menuAction());
    m_menu.insertSeparator(exit);

    m_icon.setObjectName(QStringLiteral("bsTrayIcon1"));
    m_icon.setIcon(agentIcon());
    setNextPlan(NextRun::kNothingPlanned);
    m_icon.setContextMenu(&m_menu);
    // A single or double click opens the main window as its menu item does; a context click shows
    // the menu.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            mainWindow->trigger();
    });
}

void TrayMenu::setNextPlan(const QString& text)
{
    // The title and the plan text stand on separate lines of the tool tip.
    m_icon.setToolTip(kConfigTitle + QLatin1Char('\n') + text);
}
