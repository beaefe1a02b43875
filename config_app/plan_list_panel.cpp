/*
 * Builds one plan page's list and button row from column and button descriptions, and refills the
 * list from ListedPlan rows. Each item stores its plan's ID in column 0 under kIdRole. Number and
 * next-run columns also store an integer under kOrderRole, which PlanListItem sorts by once a
 * header click turns sorting on. setPlans() deletes every item, so callers look lines up by ID
 * through item() instead of keeping item pointers.
 */
#include "plan_list_panel.h"

#include "next_run.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both roles lie at or above Qt::UserRole, so they clash with none of Qt's own item roles.
constexpr int kIdRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;

// Sorts by the number a column's cells hold, where they hold one, else by the text.
class PlanListItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item that is not yet in a tree compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, kOrderRole);
        const QVariant theirs = other.data(column, kOrderRole);
        // The integer is used only when both items have one. As text, "9" and "10" put "10" first;
        // as numbers, 9 < 10. If only one item has an integer, the pair is compared as text.
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

PlanListPanel::PlanListPanel(const QString& panelName, const QString& listName,
                             const QString& accessibleName, const QList<Column>& columns,
                             const QList<Button>& buttons, QWidget* parent)
    : QWidget(parent), m_list(new QTreeWidget(this))
{
    setObjectName(panelName);
    m_list->setObjectName(listName);
    m_list->setAccessibleName(accessibleName);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // There is one section per Column. A width of 0 hides the column but keeps its index, so the
    // column positions in ListedPlan rows still line up.
    m_list->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const Column& column : columns)
        titles << column.title;
    m_list->setHeaderLabels(titles);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    for (int i = 0; i < columns.size(); ++i) {
        m_list->setColumnWidth(i, columns[i].width);
        m_list->setColumnHidden(i, columns[i].width == 0);
    }
    // The filter is on the viewport, which receives the mouse events for both the rows and the
    // empty area below them.
    m_list->viewport()->installEventFilter(this);
    for (int i = 0; i < columns.size(); ++i)
        m_sortBy << columns[i].sortBy;
    // Table order until a header is clicked; from then on sorted, and kept so over reloads.
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Only the first click acts here: it turns sorting on, ascending by that column. Later
        // clicks are left to the view's own header sorting.
        if (m_list->isSortingEnabled())
            return;
        m_list->header()->setSortIndicator(column, Qt::AscendingOrder);
        m_list->setSortingEnabled(true);
    });

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (const Button& entry : buttons) {
        auto* button = new QPushButton(entry.text, this);
        button->setObjectName(entry.name);
        if (!entry.hint.isEmpty())
            button->setToolTip(entry.hint);
        buttonRow->addWidget(button);
        m_buttons << button;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttonRow);
}

QPushButton* PlanListPanel::button(const QString& name) const
{
    for (QPushButton* button : m_buttons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

void PlanListPanel::setPlans(const QList<ListedPlan>& plans)
{
    // Updates stay off from clear() until the refill ends, so the emptied list is never painted.
    // With sorting on, the view sorts the added items itself, so the chosen order survives the
    // reload.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(plans.size());
    for (const ListedPlan& plan : plans) {
        auto* item = new PlanListItem(plan.columns);
        item->setData(0, kIdRole, plan.id);
        // Both bounds apply: a plan with fewer or more texts than there are columns gets orders
        // only for the columns the two have in common.
        for (int column = 0; column < m_sortBy.size() && column < plan.columns.size(); ++column) {
            if (m_sortBy[column] == SortBy::NextRun)
                setNextRun(item, column, {plan.columns[column], plan.nextRunOrder});
            else if (m_sortBy[column] == SortBy::Number)
                setNumberOrder(item, column);
        }
        items << item;
    }
    m_list->addTopLevelItems(items); // the list owns them from here
    m_list->setUpdatesEnabled(true);
}

void PlanListPanel::setNumberOrder(QTreeWidgetItem* item, int column)
{
    bool ok = false;
    const qint64 number = item->text(column).toLongLong(&ok);
    // Text that does not parse as an integer, empty text included, is given NextRun::kNoOrder
    // instead.
    item->setData(column, kOrderRole, ok ? number : NextRun::kNoOrder);
}

void PlanListPanel::setNextRun(QTreeWidgetItem* item, int column, const NextRun::Shown& next)
{
    item->setText(column, next.text);
    // Whole where the column cuts it short ("2027年10月10日 周日 10:00:00（调休上班）").
    item->setToolTip(column, next.text);
    item->setData(column, kOrderRole, next.order);
}

QTreeWidgetItem* PlanListPanel::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

qint64 PlanListPanel::idOf(const QTreeWidgetItem* item)
{
    // An item with no ID stored gives 0.
    return item->data(0, kIdRole).toLongLong();
}

QStringList PlanListPanel::textsOf(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int column = 0; column < item->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

QTreeWidgetItem* PlanListPanel::item(qint64 id) const
{
    // Searches the top-level lines one by one, and returns null once a reload has dropped the
    // plan.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = m_list->topLevelItem(i);
        if (idOf(line) == id)
            return line;
    }
    return nullptr;
}

bool PlanListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A release of any mouse button counts, right-clicks included. The event is passed on, so the
    // list still handles it.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        emit clicked();
    return QWidget::eventFilter(watched, event);
}
