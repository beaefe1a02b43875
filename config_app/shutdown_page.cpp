/*
 * Builds the scheduled-shutdown page on top of PlanPage. shutdownSetup() supplies the list's
 * columns and buttons, and the constructor adds a PeriodEditor and a delay combo box to the shared
 * editor panel. preset() and fillInNewPlan() refill the editor from the clock. save() checks the
 * delay, keeps it in the settings as the next default, appends one row to the plan table, reloads
 * the lists, tells the agent and then confirms to the user.
 */
#include "shutdown_page.h"

#include "clock.h"
#include "config_context.h"
#include "editor_support.h"
#include "period_editor.h"
#include "settings_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PlanTexts;

namespace {

// Only the countdown column and the next-run column name a sort kind; the other columns leave it
// at its default.
PlanPage::Setup shutdownSetup()
{
    return {kShutdown,
            QStringLiteral("定时关机"),
            QStringLiteral("Panel_guanjiguanli"),
            QStringLiteral("ListView_GuanJi"),
            QStringLiteral("定时关机列表"),
            {{QStringLiteral("周期"), 50},
             {QStringLiteral("倒数秒数"), 65, PlanListPanel::SortBy::Number},
             {QStringLiteral("日期"), 80},
             {QStringLiteral("星期"), 40},
             {QStringLiteral("时间"), 62},
             {QStringLiteral("下次执行"), 170, PlanListPanel::SortBy::NextRun}},
            {QStringLiteral("GuanJi_XinJian"), QStringLiteral("新建关机"),
             QStringLiteral("制订一个新的定时关机计划")},
            {QStringLiteral("GuanJi_XiuGai"), QStringLiteral("修改关机"),
             QStringLiteral("修改选中的定时关机计划")},
            {QStringLiteral("GuanJi_ShanChu"), QStringLiteral("删除关机"),
             QStringLiteral("删除选中的定时关机计划")},
            QStringLiteral("GuanJi_QingKong"),
            QStringLiteral("Panel_guanjixinjian"),
            QStringLiteral("Button_guanjiquxiao")};
}

} // namespace

// Both editors are made in the initialiser list, with the editor panel as their parent, so they
// exist before the body hands them to layOutEditor().
ShutdownPage::ShutdownPage(ConfigContext& context, QWidget* parent)
    : PlanPage(context, shutdownSetup(), parent),
      m_period(
          new PeriodEditor({{QStringLiteral("RadioButton4_1"), QStringLiteral("RadioButton4_2"),
                             QStringLiteral("RadioButton4_3"), QStringLiteral("RadioButton4_4"),
                             QStringLiteral("RadioButton4_5")},
                            QStringLiteral("DateTimePicker4_1"),
                            QStringLiteral("ComboBox4_1"),
                            QStringLiteral("DateTimePicker4_2"),
                            QStringLiteral("ComboBox4_2")},
                           editorPanel())),
      m_delay(new QComboBox(editorPanel()))
{
    // The group holds the delay row and the two warning lines, stacked in one vertical layout.
    auto* delayGroup = new QGroupBox(QStringLiteral("第三步：设置倒计时"), editorPanel());
    m_delay->setObjectName(QStringLiteral("ComboBox4_3"));
    m_delay->setAccessibleName(QStringLiteral("关机延迟秒数"));
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(QStringLiteral("系统将延迟"), delayGroup));
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(QStringLiteral("秒关机。"), delayGroup));
    delayRow->addStretch();
    auto* groupLayout = new QVBoxLayout(delayGroup);
    groupLayout->addLayout(delayRow);
    // Typable only in its group: the line and list it gets then would be styled again on the move.
    EditorSupport::makeTypable(*m_delay);
    // Thirteen choices, 0 to 60 in steps of 5. Being typable, the box also takes values outside
    // that list.
    for (int seconds = 0; seconds <= 60; seconds += 5)
        m_delay->addItem(QString::number(seconds));
    groupLayout->addWidget(
        new QLabel(QStringLiteral("注意：您要在此期间保存未保存的文档，"), delayGroup));
    groupLayout->addWidget(
        new QLabel(QStringLiteral("以防数据的丢失，造成不必要的麻烦。"), delayGroup));
    groupLayout->addStretch();

    // layOutEditor() places the period editor and the delay group in the panel and returns the
    // confirm button it built from the name, text and tooltip given.
    QPushButton* saveButton = layOutEditor(m_period, delayGroup,
                                           {QStringLiteral("Button4_1"), QStringLiteral("确定"),
                                            QStringLiteral("保存定时关机的计划")});

    connect(saveButton, &QPushButton::clicked, this, &ShutdownPage::save);
}

// The delay shown is the one last saved, read back from the settings under the same key that
// save() writes.
void ShutdownPage::preset()
{
    m_period->preset(context().clock.now());
    m_delay->setCurrentText(context().settings.readText(SettingKeys::kShutdownDelay));
}

// Only the period is reset here; the delay box keeps whatever it showed last.
void ShutdownPage::fillInNewPlan()
{
    m_period->preset(context().clock.now());
}

void ShutdownPage::save()
{
    ConfigContext& ctx = context();
    const QString delay = m_delay->currentText();
    // An empty delay stops the save before anything is written, so neither the settings nor the
    // table change.
    if (delay.isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未设置关机延迟时间！"));
        return;
    }
    const PeriodFields fields = m_period->fields();
    // Stored before the row is appended, so the next preset() offers this delay even if later
    // steps fail.
    ctx.settings.writeText(SettingKeys::kShutdownDelay, delay);
    ctx.table->append({0, kShutdown, fields.weekday, fields.date, m_period->timeText(), kNone,
                       delay, fields.period});
    // The lists are reloaded from the table, so the new row shows with its next run computed.
    ctx.reloadPlanLists();
    QApplication::beep();
    // Before the box: the agent must arm the plan while the box waits for the user.
    ctx.tellAgent(Notice::NewShutdown);
    // The message depends on whether a one-off time has already passed, checked against the clock
    // at this moment.
    ctx.messages.information(savedText(QStringLiteral("恭喜您，计划保存成功！"),
                                       oneOffHasPassed(fields, m_period->timeText(), ctx.clock.now())));
    // finishSave() runs only after the user has closed the box.
    finishSave();
}
