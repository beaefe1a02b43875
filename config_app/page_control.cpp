/*
 * Implements a tab control: a strip of checkable tool buttons over a QStackedWidget, where each
 * button's id in an exclusive QButtonGroup equals its page's stack index. Checking a tab, by
 * click, keyboard or accessibility action, switches the stack through idToggled; setCurrentIndex
 * checks the tab and also sets the stack directly. An accessibility factory reports the strip as a
 * page tab list and its buttons as page tabs. The event filter on the strip and the tabs emits
 * tabStripPressed once for each press on a tab or on the strip's empty space.
 */
#include "page_control.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A tab of the strip: a page tab, selectable, selected while its page shows; pressing it
// shows its page. It is not reported as a checkable button.
class PageTabAccessible : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QToolButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override
    {
        // With no accessible name set, the caption is read with its ampersands removed, e.g.
        // "&File" reads "File".
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return tab()->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Selected follows the checked state, which the exclusive group keeps to one tab.
        state.selectable = true;
        state.selected = tab()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Clicking checks the tab, so the page switches through the group's idToggled.
        if (action == pressAction())
            tab()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QToolButton* tab() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* pageTabsAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("PageTabStrip"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    // Only tool buttons whose parent is a PageTabStrip get the tab interface; any other class
    // returns null and is left to Qt's default.
    if (className == QLatin1String("QToolButton") && qobject_cast<PageTabStrip*>(object->parent()))
        return new PageTabAccessible(static_cast<QToolButton*>(object));
    return nullptr;
}

} // namespace

PageTabStrip::PageTabStrip(QWidget* parent) : QWidget(parent)
{
    // Qt keeps the factory for the life of the process; once is enough.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(pageTabsAccessible), true);
}

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), m_strip(new PageTabStrip(this)), m_stripLayout(new QHBoxLayout(m_strip)),
      m_tabs(new QButtonGroup(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("PageControl1"));
    m_strip->setObjectName(QStringLiteral("TabStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_stripLayout->setContentsMargins(6, 4, 6, 0);
    m_stripLayout->setSpacing(2);
    m_stripLayout->addStretch();
    m_strip->installEventFilter(this);
    m_tabs->setExclusive(true);
    // Toggled rather than clicked: keyboard and assistive technology check a tab without a click.
    connect(m_tabs, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // The unchecked signal of the tab being left is ignored.
        if (checked)
            m_pages->setCurrentIndex(index);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_pages, 1);
}

QWidget* PageControl::pageParent() const
{
    return m_pages;
}

void PageControl::addPage(QWidget* page, const QString& caption, const QIcon& icon)
{
    auto* tab = new QToolButton(m_strip);
    tab->setObjectName(page->objectName() + QStringLiteral("_Tab"));
    tab->setText(caption);
    tab->setIcon(icon);
    tab->setIconSize(QSize(28, 28));
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    tab->installEventFilter(this);
    // Each toggle, on or off, announces a change of the selected state for that tab.
    connect(tab, &QToolButton::toggled, tab, [tab] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(tab, changed);
        QAccessible::updateAccessibility(&event);
    });
    // The stack index becomes the button id and the layout position; inserted at that index, each
    // tab goes before the stretch added in the constructor, which stays last.
    const int index = m_pages->addWidget(page);
    m_tabs->addButton(tab, index);
    m_stripLayout->insertWidget(index, tab);
    // The first tab starts checked, which also shows its page through idToggled.
    if (index == 0)
        tab->setChecked(true);
}

int PageControl::currentIndex() const
{
    return m_pages->currentIndex();
}

QWidget* PageControl::currentPage() const
{
    return m_pages->currentWidget();
}

void PageControl::setCurrentIndex(int index)
{
    // An index with no tab skips the check but still moves the stack.
    if (QAbstractButton* tab = m_tabs->button(index))
        tab->setChecked(true);
    m_pages->setCurrentIndex(index);
}

int PageControl::count() const
{
    return m_pages->count();
}

bool PageControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press a tab leaves to its parent (any but the left button) reaches the strip too.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A press watched on a tab always counts; one watched on the strip counts only when no tab
        // is under it, so a press a tab passes on to the strip is not counted twice.
        if (watched != m_strip || !qobject_cast<QToolButton*>(m_strip->childAt(at)))
            emit tabStripPressed();
    }
    return QWidget::eventFilter(watched, event);
}
