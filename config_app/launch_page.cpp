/*
 * The timed-launch page: a period editor, a read-only path field with browse and try buttons, and
 * the list of 定时打开 plans. browse fills in the path from a file dialog that starts in the folder
 * preset read from config.ini. tryOpen opens the path once without saving anything. save appends a
 * launch row made from the period fields and the path, stores the path and its folder in
 * config.ini, reloads the lists and tells the agent. It then shows a message whose text depends on
 * oneOffHasPassed.
 */
#include "launch_page.h"

#include "file_opener.h"

#include "clock.h"
#include "config_context.h"
#include "editor_support.h"
#include "period_editor.h"
#include "settings_keys.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PlanTexts;

namespace {

PlanPage::Setup launchSetup()
{
    return {kLaunch,
            QStringLiteral("定时打开"),
            QStringLiteral("Panel_openguanli"),
            QStringLiteral("ListView_DaKai"),
            QStringLiteral("定时打开列表"),
            {{QStringLiteral("周期"), 48},
             {QStringLiteral("内容"), 0},
             {QStringLiteral("日期"), 78},
             {QStringLiteral("星期"), 34},
             {QStringLiteral("时间"), 58},
             {QStringLiteral("下次执行"), 150, PlanListPanel::SortBy::NextRun},
             {QStringLiteral("程序路径"), 130}},
            {QStringLiteral("DaKai_XinJian"), QStringLiteral("新建打开"),
             QStringLiteral("制订一个新的定时打开程序计划")},
            {QStringLiteral("DaKai_XiuGai"), QStringLiteral("修改打开"),
             QStringLiteral("修改选中的定时打开程序计划")},
            {QStringLiteral("DaKai_ShanChu"), QStringLiteral("删除打开"),
             QStringLiteral("删除选中的定时打开程序计划")},
            QStringLiteral("DaKai_QingKong"),
            QStringLiteral("Panel_openxinjian"),
            QStringLiteral("Button_openquxiao")};
}

} // namespace

// The names for the period editor's five radio buttons, then the two date pickers and the two
// combo boxes.
LaunchPage::LaunchPage(ConfigContext& context, QWidget* parent)
    : PlanPage(context, launchSetup(), parent),
      m_period(
          new PeriodEditor({{QStringLiteral("RadioButton3_1"), QStringLiteral("RadioButton3_2"),
                             QStringLiteral("RadioButton3_3"), QStringLiteral("RadioButton3_4"),
                             QStringLiteral("RadioButton3_5")},
                            QStringLiteral("DateTimePicker3_1"),
                            QStringLiteral("ComboBox3_1"),
                            QStringLiteral("DateTimePicker3_2"),
                            QStringLiteral("ComboBox3_2")},
                           editorPanel())),
      m_path(new QLineEdit(editorPanel()))
{
    auto* fileGroup = new QGroupBox(QStringLiteral("第三步：选择程序"), editorPanel());
    m_path->setObjectName(QStringLiteral("Edit3_1"));
    // Because the field is read-only, the path comes only from browse or from preset.
    m_path->setReadOnly(true);
    m_path->setAccessibleName(QStringLiteral("程序路径"));
    auto* browseButton = new QPushButton(QStringLiteral("..."), fileGroup);
    browseButton->setObjectName(QStringLiteral("Button3_1"));
    browseButton->setAccessibleName(QStringLiteral("选择程序"));
    auto* tryButton = new QPushButton(QStringLiteral("试打开"), fileGroup);
    tryButton->setObjectName(QStringLiteral("Button3_2"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_path, 1);
    row->addWidget(browseButton);
    row->addWidget(tryButton);
    auto* groupLayout = new QVBoxLayout(fileGroup);
    groupLayout->addLayout(row);
    // The stretch keeps the path row at the top of the group.
    groupLayout->addStretch();

    QPushButton* saveButton = layOutEditor(m_period, fileGroup,
                                           {QStringLiteral("Button3_3"), QStringLiteral("确定"),
                                            QStringLiteral("保存定时打开程序的计划")});

    connect(browseButton, &QPushButton::clicked, this, &LaunchPage::browse);
    connect(tryButton, &QPushButton::clicked, this, &LaunchPage::tryOpen);
    connect(saveButton, &QPushButton::clicked, this, &LaunchPage::save);
}

// Resets the period to the current moment and restores the last saved path and browse folder.
void LaunchPage::preset()
{
    m_period->preset(context().clock.now());
    m_path->setText(context().settings.readText(SettingKeys::kLaunchFile));
    m_folder = context().settings.readText(SettingKeys::kLaunchFolder);
}

// Only the period is reset, so a new plan keeps the path shown from the last one.
void LaunchPage::fillInNewPlan()
{
    m_period->preset(context().clock.now());
}

void LaunchPage::browse()
{
    // Any file is offered, but it must already exist.
    const QString path = EditorSupport::browseFile(this, m_folder, EditorSupport::kAllFilesFilter,
                                                   EditorSupport::FileChoice::MustExist);
    if (!path.isEmpty())
        m_path->setText(path);
}

void LaunchPage::tryOpen()
{
    // An empty path is refused before FileOpener is called.
    if (m_path->text().isEmpty()) {
        context().messages.warning(QStringLiteral("没有可以打开的文件,请选择文件的路径！"));
        return;
    }
    // The result is ignored: the user only tries the path out.
    FileOpener::open(m_path->text());
}

void LaunchPage::save()
{
    ConfigContext& ctx = context();
    const QString path = m_path->text();
    // Only the path is checked here; the period editor always supplies its fields.
    if (path.isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未选择要打开的程序!"));
        return;
    }
    // The fields are read once, and the same values go into the row and into the check whether a
    // one-off has passed.
    const PeriodFields fields = m_period->fields();
    ctx.settings.writeText(SettingKeys::kLaunchFile, path);
    ctx.settings.writeText(SettingKeys::kLaunchFolder, folderPart(path));
    // The row has id 0, the launch kind, the weekday and date from the period, the time, the
    // program path, no text, and the period.
    ctx.table->append({0, kLaunch, fields.weekday, fields.date, m_period->timeText(), path, kNone,
                       fields.period});
    ctx.reloadPlanLists();
    QApplication::beep();
    // Before the box: the agent must arm the plan while the box waits for the user.
    ctx.tellAgent(Notice::NewLaunch);
    ctx.messages.information(savedText(QStringLiteral("恭喜您，计划保存成功！"),
                                       oneOffHasPassed(fields, m_period->timeText(), ctx.clock.now())));
    finishSave();
}
