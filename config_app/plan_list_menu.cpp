/*
 * One context menu serves every attached plan list. attach() makes a list's context-menu request
 * pop the menu at the cursor and makes its clicks call onListClicked(), which sets the actions for
 * that list. Triggered actions are forwarded as this object's signals, which do not say which list
 * was used.
 */
#include "plan_list_menu.h"

#include "plan_list_panel.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

PlanListMenu::PlanListMenu(QWidget* parent)
    : QObject(parent), m_menu(new QMenu(parent)), m_edit(m_menu->addAction(QStringLiteral("编辑"))),
      m_delete(m_menu->addAction(QStringLiteral("删除"))), m_export(nullptr), m_import(nullptr)
{
    m_menu->addSeparator();
    m_export = m_menu->addAction(QStringLiteral("导出…"));
    m_import = m_menu->addAction(QStringLiteral("导入…"));
    m_export->setObjectName(QStringLiteral("N_DaoChu"));
    m_export->setToolTip(QStringLiteral("把选中的计划导出为 .ics 日历文件"));
    m_import->setObjectName(QStringLiteral("N_DaoRu"));
    m_import->setToolTip(QStringLiteral("从 .ics 日历文件导入提醒"));
    connect(m_export, &QAction::triggered, this, &PlanListMenu::exportTriggered);
    connect(m_import, &QAction::triggered, this, &PlanListMenu::importTriggered);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_edit->setObjectName(QStringLiteral("N1"));
    m_delete->setObjectName(QStringLiteral("N2"));
    connect(m_edit, &QAction::triggered, this, &PlanListMenu::editTriggered);
    connect(m_delete, &QAction::triggered, this, &PlanListMenu::deleteTriggered);
}

void PlanListMenu::attach(PlanListPanel* panel, bool countdown)
{
    // The countdown flag is captured for each list, so 编辑 is shown or hidden according to the list
    // clicked last.
    connect(panel, &PlanListPanel::clicked, this, [this, panel, countdown] { onListClicked(panel, countdown); });
    QTreeWidget* list = panel->list();
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& pos) { m_menu->popup(list->viewport()->mapToGlobal(pos)); });
}

void PlanListMenu::onListClicked(PlanListPanel* panel, bool countdown)
{
    // An empty list disables 编辑, 删除 and 导出…; nothing here ever disables 导入….
    const bool hasItems = panel->list()->topLevelItemCount() > 0;
    if (!hasItems) {
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
        m_export->setEnabled(false);
        return;
    }
    // On a countdown list 编辑 is hidden, and its enabled state is left as it was.
    if (countdown) {
        m_edit->setVisible(false);
    } else {
        m_edit->setEnabled(true);
        m_edit->setVisible(true);
    }
    m_delete->setEnabled(true);
    m_export->setEnabled(true);
}
