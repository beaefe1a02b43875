#pragma once

#include <QObject>

class PlanListPanel;
class QAction;
class QMenu;
class QWidget;

// PopupMenu1, shared by the four lists: 编辑 and 删除, then 导出… (the selected plan as an .ics
// file) and 导入…. The items keep the state of the last click on any list.
class PlanListMenu : public QObject
{
    Q_OBJECT
public:
    explicit PlanListMenu(QWidget* parent);

    void attach(PlanListPanel* panel, bool countdown);
    QMenu* menu() const { return m_menu; }
    QAction* editAction() const { return m_edit; }
    QAction* deleteAction() const { return m_delete; }
    QAction* exportAction() const { return m_export; }
    QAction* importAction() const { return m_import; }

signals:
    void editTriggered();
    void deleteTriggered();
    void exportTriggered();
    void importTriggered();

private:
    void onListClicked(PlanListPanel* panel, bool countdown);

    QMenu* m_menu;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_export;
    QAction* m_import;
};
