#pragma once

#include "next_run.h"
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
    // What a click on a column's header sorts by.
    enum class SortBy { Text, Number, NextRun };
    struct Column
    {
        QString title;
        int width; // 0 hides the column
        SortBy sortBy = SortBy::Text;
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

    // Refills the list without drawing in between; every item keeps its row's ID. The order
    // last chosen by a click on a header stays.
    void setPlans(const QList<ListedPlan>& plans);
    QTreeWidgetItem* selectedItem() const;
    static qint64 idOf(const QTreeWidgetItem* item);
    static QStringList textsOf(const QTreeWidgetItem* item);
    // The line of the plan with that ID, or null. Items do not outlive a reload, which a
    // timer may do under any modal dialog: keep the ID across one, and look the line up here.
    QTreeWidgetItem* item(qint64 id) const;

    // After a number column's text changed: keeps it sorting by its number.
    static void setNumberOrder(QTreeWidgetItem* item, int column);
    static void setNextRun(QTreeWidgetItem* item, int column, const NextRun::Shown& next);

signals:
    // A mouse click anywhere on the list, on an item or not.
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_list;
    QList<SortBy> m_sortBy;
    QList<QPushButton*> m_buttons;
};
