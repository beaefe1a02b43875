/*
 * Collects missed plans, one entry per row id, and shows them in a four-column list that the
 * window widens itself to fit. addPlans merges new plans into m_plans, then fillList rebuilds
 * every row and calls fitToList. closeEvent hands the whole collection back through acknowledged
 * and leaves it empty, so plans added after a close form a fresh list.
 */
#include "missed_plans_window.h"

#include "window_placement.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

MissedPlansWindow::MissedPlansWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MissedPlansWindow"));
    setWindowTitle(kTitle);
    resize(620, 300);

    m_intro = new QLabel(QStringLiteral("电脑关机、休眠或闹钟没有运行时，下面的计划到了时间。"
                                        "它们没有执行，也不会补做；只执行一次的计划将在关闭本窗口后删除。"),
                         this);
    m_intro->setObjectName(QStringLiteral("MissedIntro"));
    m_intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("MissedList"));
    m_list->setAccessibleName(QStringLiteral("错过的计划"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("内容"),
                             QStringLiteral("情况")});
    m_list->header()->setStretchLastSection(true);

    m_okButton = new QPushButton(QStringLiteral("知道了(&K)"), this);
    m_okButton->setObjectName(QStringLiteral("MissedOk"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_okButton, 0, Qt::AlignRight);

    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAccessibleDescription(control->objectName());
}

void MissedPlansWindow::addPlans(const QList<MissedPlan>& plans)
{
    for (const MissedPlan& plan : plans) {
        auto listed = std::find_if(m_plans.begin(), m_plans.end(),
                                   [&](const MissedPlan& other) { return other.row.id == plan.row.id; });
        if (listed == m_plans.end()) {
            m_plans.append(plan);
            continue;
        }
        // A plan already listed takes the new report's fields, and its count is the sum of both.
        // Listed twice and reported once more, it reads 3.
        const int times = listed->times + plan.times;
        *listed = plan;
        listed->times = times;
    }
    // Read before show(), so keepClear learns whether the window was already open before this
    // call.
    const bool shown = isVisible();
    fillList();
    show();
    WindowPlacement::keepClear(*this, shown);
    raise();
}

void MissedPlansWindow::fillList()
{
    // The rows are rebuilt from m_plans each time, in the order the plans were first added.
    m_list->clear();
    for (const MissedPlan& plan : m_plans) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, MissedPlans::momentText(plan.last));
        item->setText(1, MissedPlans::kindText(plan.kind));
        item->setText(2, MissedPlans::whatText(plan));
        item->setText(3, MissedPlans::stateText(plan));
        // The tooltip holds the full text: the path for a launch plan, the content for any other
        // kind.
        item->setToolTip(2, plan.kind == PlanKind::Launch ? plan.row.path : plan.row.content);
    }
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    // clear() leaves no current item, so the first row is selected whenever there are rows, which
    // gives the keyboard a row to start from.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    fitToList();
}

void MissedPlansWindow::fitToList()
{
    // Wide enough for every column whole, as far as the screen allows; beyond that the list
    // scrolls and each text is whole in its tooltip.
    const int listWidth = m_list->header()->length() + 2 * m_list->frameWidth() +
                          m_list->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    // Never narrower than the present width, so the window only grows across calls. A header of
    // 700, frame 1, scroll bar 16 and margins of 11 each want 740. It is then capped at nine
    // tenths of the screen's free width.
    int wanted = std::max(width(), listWidth + margins.left() + margins.right());
    if (const QScreen* screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    resize(wanted, height());
}

void MissedPlansWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // std::exchange empties m_plans before the signal goes out. Receivers get every plan listed,
    // and the next addPlans starts from nothing.
    emit acknowledged(std::exchange(m_plans, {}));
}
