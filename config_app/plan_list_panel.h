#pragma once

#include "plan_lists.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Said when a plan's row went while a dialog about it was open (the agent fired a one-off
// plan, or the lists were rebuilt around a row deleted meanwhile).
inline const QString kPlanGone = QStringLiteral("该计划已不存在。");

// The list panel of a plan page: a list in report style, one row per plan, whole-row
// selection, at most one selected; and the page's buttons under it.
class PlanListPanel : public QWidget
{
    Q_OBJECT
public:
    struct Column
    {
        QString title;
        int width; // 0 hides the column
    };
    struct Button
    {
        QString name;
        QString text;
        QString hint; // empty: none
    };

    PlanListPanel(const QString& panelName, const QString& listName, const QString& accessibleName,
                  const QList<Column>& columns, const QList<Button>& buttons, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* button(const QString& name) const;

    // Refills the list without drawing in between; every item keeps its row's ID.
    void setPlans(const QList<ListedPlan>& plans);
    QTreeWidgetItem* selectedItem() const;
    static qint64 idOf(const QTreeWidgetItem* item);
    static QStringList textsOf(const QTreeWidgetItem* item);
    // The line of the plan with that ID, or null. Items do not outlive a reload, which a
    // timer may do under any modal dialog: keep the ID across one, and look the line up here.
    QTreeWidgetItem* item(qint64 id) const;

signals:
    // A mouse click anywhere on the list, on an item or not.
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_list;
    QList<QPushButton*> m_buttons;
};
