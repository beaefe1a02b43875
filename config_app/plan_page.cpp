/*
 * Puts a plan kind's list panel and editor panel in one stacked layout and switches between them.
 * The constructor builds the list's buttons and leaves only 新建 enabled. Selecting a row enables
 * modify and delete, and a loaded list or a save enables 清空列表. Modify opens the modification
 * dialog on the selected row's ID and texts. Delete and clear change the shared plan table by ID
 * or by kind, notify the agent and reload every plan list. Pages fill the editor through
 * layOutEditor and fillInNewPlan and call finishSave after a save.
 */
#include "plan_page.h"

#include "config_context.h"
#include "plan_modify_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

PlanPage::PlanPage(ConfigContext& context, const Setup& setup, QWidget* parent)
    : QWidget(parent), m_context(context), m_setup(setup), m_editorPanel(new QWidget(this)),
      m_backButton(new QPushButton(QStringLiteral("返回列表"), m_editorPanel)),
      m_stack(new QStackedLayout(this))
{
    // Buttons in order: new, modify only when the setup names one, delete, then clear, which is
    // built from its name alone with a fixed text and hint.
    QList<PlanListPanel::Button> buttons{setup.newButton};
    if (!setup.modifyButton.name.isEmpty())
        buttons << setup.modifyButton;
    buttons << setup.deleteButton
            << PlanListPanel::Button{setup.clearButton, QStringLiteral("清空列表"),
                                     QStringLiteral("清空列表")};
    m_listPanel = new PlanListPanel(setup.listPanel, setup.list, setup.listName, setup.columns,
                                    buttons, this);
    // Everything but 新建 starts disabled until a selection (modify, delete) or plans (clear) enable
    // it.
    for (const auto& button : buttons) {
        if (button.name != setup.newButton.name)
            m_listPanel->button(button.name)->setEnabled(false);
    }
    m_editorPanel->setObjectName(setup.editorPanel);
    m_backButton->setObjectName(setup.backButton);
    m_backButton->setToolTip(QStringLiteral("返回管理界面"));
    m_stack->setContentsMargins(8, 6, 8, 6);
    // Added first, the list panel is the widget the page shows at start.
    m_stack->addWidget(m_listPanel);
    m_stack->addWidget(m_editorPanel);

    connect(m_listPanel->button(setup.newButton.name), &QPushButton::clicked, this,
            &PlanPage::newPlan);
    connect(m_backButton, &QPushButton::clicked, this, &PlanPage::showList);
    // Without a modification word the modify button is never connected, even if it exists.
    if (canModify())
        connect(m_listPanel->button(setup.modifyButton.name), &QPushButton::clicked, this,
                &PlanPage::modifySelected);
    connect(m_listPanel->button(setup.deleteButton.name), &QPushButton::clicked, this,
            &PlanPage::deleteSelected);
    connect(clearButton(), &QPushButton::clicked, this, &PlanPage::clearList);
    connect(list(), &QTreeWidget::itemSelectionChanged, this, &PlanPage::onSelectionChanged);
}

void PlanPage::showList()
{
    m_stack->setCurrentWidget(m_listPanel);
}

void PlanPage::showEditor()
{
    m_stack->setCurrentWidget(m_editorPanel);
}

void PlanPage::newPlan()
{
    fillInNewPlan();
    showEditor();
}

bool PlanPage::editorShown() const
{
    return m_stack->currentWidget() == m_editorPanel;
}

void PlanPage::setPlans(const QList<ListedPlan>& plans)
{
    m_listPanel->setPlans(plans);
    // Only ever enables: an empty list leaves the clear button as it was.
    if (!plans.isEmpty())
        clearButton()->setEnabled(true);
}

QPushButton* PlanPage::clearButton() const
{
    return m_listPanel->button(m_setup.clearButton);
}

void PlanPage::finishSave()
{
    clearButton()->setEnabled(true);
    showList();
}

void PlanPage::onSelectionChanged()
{
    // The countdown page has no modify button; selecting a countdown enables its delete
    // button all the same, so a countdown can be deleted without the pop-up menu.
    const bool selected = m_listPanel->selectedItem() != nullptr;
    if (canModify())
        m_listPanel->button(m_setup.modifyButton.name)->setEnabled(selected);
    m_listPanel->button(m_setup.deleteButton.name)->setEnabled(selected);
}

void PlanPage::modifySelected()
{
    // Checked again because the method is public and can be reached without the button.
    if (!canModify())
        return;
    QTreeWidgetItem* item = m_listPanel->selectedItem();
    if (!item) {
        m_context.messages.error(QStringLiteral("您尚未选择计划，无法查看修改！"));
        return;
    }
    // Modal, and the panel is passed so the dialog can rewrite the row's line; nothing here
    // catches what its constructor throws, so that passes to the caller.
    PlanModifyDialog dialog(m_context, m_setup.modifyWord, PlanListPanel::idOf(item),
                            PlanListPanel::textsOf(item), *m_listPanel, window());
    dialog.exec();
}

void PlanPage::deleteSelected()
{
    QTreeWidgetItem* item = m_listPanel->selectedItem();
    if (!item) {
        m_context.messages.error(QStringLiteral(
            "还没有选择计划，无法删除！请选择一个要删除的计划，然后单击“删除”按钮。"));
        return;
    }
    // Only the ID from here on: the lists may be rebuilt while the question is open.
    const qint64 id = PlanListPanel::idOf(item);
    // A row already gone from the table ends the deletion without asking.
    if (!m_context.table->find(id))
        return;
    if (!m_context.messages.question(QStringLiteral("你确定要删除此计划吗？")))
        return;
    // A failed remove means the row went while the question was open, so the lists are rebuilt
    // from the table.
    if (!m_context.table->remove(id)) {
        m_context.messages.warning(kPlanGone);
        m_context.reloadPlanLists();
        return;
    }
    // Looked up again by ID, since the selected item may not survive a rebuild.
    delete m_listPanel->item(id);
    m_context.tellAgent(Notice::Refresh);
    if (canModify())
        m_listPanel->button(m_setup.modifyButton.name)->setEnabled(false);
    m_listPanel->button(m_setup.deleteButton.name)->setEnabled(false);
    m_context.reloadPlanLists();
}

void PlanPage::clearList()
{
    if (!m_context.messages.question(QStringLiteral("清空将不可恢复,您确认要清空吗？")))
        return;
    // Only this page's kind is removed from the table; other kinds' rows stay.
    list()->clear();
    m_listPanel->button(m_setup.deleteButton.name)->setEnabled(false);
    ensureAgent(m_context.programFolder);
    m_context.table->removeKind(m_setup.kind);
    broadcastNotice(Notice::Refresh);
    m_context.reloadPlanLists();
}

QPushButton* PlanPage::layOutEditor(QWidget* upperSteps, QWidget* lastStep,
                                    const PlanListPanel::Button& action)
{
    auto* actionButton = new QPushButton(action.text, m_editorPanel);
    actionButton->setObjectName(action.name);
    actionButton->setToolTip(action.hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(actionButton);
    // The back button made in the constructor moves into this row; the panel takes a single
    // layout, so this runs once per page.
    buttons->addWidget(m_backButton);

    auto* layout = new QVBoxLayout(m_editorPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(upperSteps);
    // Stretch 1: the last step takes all spare height, the upper steps keep their natural size.
    layout->addWidget(lastStep, 1);
    layout->addLayout(buttons);
    return actionButton;
}
