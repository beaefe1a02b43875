#include "settings_page.h"

#include "autostart.h"
#include "clock.h"
#include "config_context.h"
#include "editor_support.h"
#include "holiday_calendar.h"
#include "holiday_import.h"
#include "hot_key_edit.h"
#include "notices.h"
#include "settings_keys.h"
#include "sleep_waker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kNotRegistered = QStringLiteral("未能注册");

// Radio buttons that may all be unticked: a stored value none of them stands for ticks none.
QButtonGroup* radioGroup(QWidget* owner)
{
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    return group;
}

template <size_t N> int tickedChoice(const std::array<QRadioButton*, N>& buttons)
{
    for (size_t i = 0; i < N; ++i) {
        if (buttons[i]->isChecked())
            return int(i) + 1;
    }
    return 0;
}

template <size_t N> void tickChoice(const std::array<QRadioButton*, N>& buttons, int choice)
{
    QButtonGroup* group = buttons[0]->group();
    // An exclusive group cannot untick its last button.
    group->setExclusive(false);
    for (size_t i = 0; i < N; ++i)
        buttons[i]->setChecked(int(i) + 1 == choice);
    group->setExclusive(true);
}

} // namespace

SettingsPage::SettingsPage(ConfigContext& context, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_followHolidays(new QCheckBox(QStringLiteral("按国家法定节假日和调休安排工作日"), this)),
      m_holidayYears(new QLabel(this)), m_holidayProblem(new QLabel(this)),
      m_importButton(new QPushButton(QStringLiteral("导入…"), this)),
      m_ringInterval(new QComboBox(this)),
      m_autostart(new QCheckBox(QStringLiteral("开机启动"), this)),
      m_wakeFromSleep(new QCheckBox(QStringLiteral("计算机睡眠时到点唤醒它"), this)), m_wakeAbility(new QLabel(this)),
      m_hideKey(new HotKeyEdit(this)),
      m_speakKey(new HotKeyEdit(this)), m_hideKeyState(new QLabel(this)),
      m_speakKeyState(new QLabel(this)), m_saveButton(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("TabSheet_shezhi"));

    auto* workdayBox = new QGroupBox(QStringLiteral("工作日设置"), this);
    auto* workdayLayout = new QGridLayout(workdayBox);
    for (int day = 0; day < 7; ++day) {
        m_workdays[day] = new QCheckBox(SettingsValues::workdayNames()[day], workdayBox);
        m_workdays[day]->setObjectName(QStringLiteral("CheckBox%1").arg(day + 1));
        workdayLayout->addWidget(m_workdays[day], 0, day);
    }
    m_followHolidays->setParent(workdayBox);
    m_followHolidays->setObjectName(QStringLiteral("CheckBoxS_JieJiaRi"));
    m_followHolidays->setToolTip(
        QStringLiteral("法定节假日不算工作日，调休上班的周末算工作日；其余日子按上面勾选的星期"));
    m_holidayYears->setParent(workdayBox);
    m_holidayYears->setObjectName(QStringLiteral("LabelS_JieJiaRi"));
    m_holidayYears->setWordWrap(true);
    // Beside the switch, as 未能注册 beside a hot key: below, the page has no room to spare.
    m_holidayProblem->setParent(workdayBox);
    m_holidayProblem->setObjectName(QStringLiteral("LabelS_JieJiaRiCuoWu"));
    m_holidayProblem->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_holidayProblem->hide();
    m_importButton->setParent(workdayBox);
    m_importButton->setObjectName(QStringLiteral("ButtonS_DaoRu"));
    m_importButton->setToolTip(QStringLiteral("从 .ics 日历文件导入节假日和调休安排"));
    m_importButton->setAccessibleName(QStringLiteral("导入节假日日历"));
    connect(m_importButton, &QPushButton::clicked, this, &SettingsPage::chooseHolidayFile);
    connect(&m_import, &QFutureWatcher<HolidayImport::Outcome>::finished, this,
            &SettingsPage::reportImport);
    auto* holidayRow = new QHBoxLayout;
    holidayRow->addWidget(m_followHolidays);
    holidayRow->addStretch();
    holidayRow->addWidget(m_holidayProblem);
    holidayRow->addWidget(m_importButton);
    workdayLayout->addLayout(holidayRow, 1, 0, 1, 7);
    workdayLayout->addWidget(m_holidayYears, 2, 0, 1, 7);

    auto* announceBox = new QGroupBox(QStringLiteral("定时报时提醒设置"), this);
    auto* modeGroup = radioGroup(announceBox);
    const QStringList modeCaptions{QStringLiteral("语音及文字"), QStringLiteral("语音"),
                                   QStringLiteral("文字"), QStringLiteral("关闭")};
    auto* modeRow = new QHBoxLayout(announceBox);
    for (int i = 0; i < 4; ++i) {
        m_modes[i] = new QRadioButton(modeCaptions[i], announceBox);
        m_modes[i]->setObjectName(QStringLiteral("RadioButtonS_%1").arg(i + 1));
        modeGroup->addButton(m_modes[i]);
        modeRow->addWidget(m_modes[i]);
    }
    auto* periodBox = new QGroupBox(QStringLiteral("报时周期"), this);
    auto* periodGroup = radioGroup(periodBox);
    const QStringList periodCaptions{QStringLiteral("每小时"), QStringLiteral("每半小时"),
                                     QStringLiteral("每15分钟")};
    auto* periodRow = new QHBoxLayout(periodBox);
    for (int i = 0; i < 3; ++i) {
        m_periods[i] = new QRadioButton(periodCaptions[i], periodBox);
        m_periods[i]->setObjectName(QStringLiteral("RadioButtonS_%1").arg(i + 5));
        periodGroup->addButton(m_periods[i]);
        periodRow->addWidget(m_periods[i]);
    }

    auto* otherBox = new QGroupBox(QStringLiteral("其它设置"), this);
    m_ringInterval->setObjectName(QStringLiteral("ComboBoxS_1"));
    auto* ringLabel = new QLabel(QStringLiteral("响铃间隔:每"), otherBox);
    ringLabel->setBuddy(m_ringInterval);
    auto* ringRow = new QHBoxLayout;
    ringRow->addWidget(ringLabel);
    ringRow->addWidget(m_ringInterval);
    ringRow->addWidget(new QLabel(QStringLiteral("分钟响铃一次。"), otherBox));
    ringRow->addStretch();
    m_autostart->setParent(otherBox);
    m_autostart->setObjectName(QStringLiteral("CheckBoxS_1"));
    m_autostart->setToolTip(QStringLiteral("系统开机时启动软件"));
    auto* otherLayout = new QVBoxLayout(otherBox);
    // Five lines, in the height the hot keys and 确定 take beside them, also when the holiday
    // years take two lines above.
    otherLayout->setSpacing(2);
    otherLayout->addLayout(ringRow);
    // Typable only in its group: the line and list it gets then would be styled again on the move.
    EditorSupport::makeTypable(*m_ringInterval);
    for (const char* item : {"-1", "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                             "10", "15", "20", "25", "30", "40", "50", "60", "90", "120"})
        m_ringInterval->addItem(QString::fromLatin1(item));
    otherLayout->addWidget(
        new QLabel(QStringLiteral("注意：0为连续播放，-1为仅播放一次。"), otherBox));
    otherLayout->addWidget(m_autostart);
    m_wakeFromSleep->setParent(otherBox);
    m_wakeFromSleep->setObjectName(QStringLiteral("CheckBoxS_HuanXing"));
    m_wakeFromSleep->setToolTip(
        QStringLiteral("到了提醒、倒计时或定时打开的时间，计算机若在睡眠，就唤醒它（定时关机除外）"));
    m_wakeAbility->setParent(otherBox);
    m_wakeAbility->setObjectName(QStringLiteral("LabelS_HuanXing"));
    m_wakeAbility->setBuddy(m_wakeFromSleep);
    // Below the box, under its text and close to it: beside it, the longest answer does not fit
    // the group.
    const int indent = m_wakeFromSleep->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       m_wakeFromSleep->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    m_wakeAbility->setContentsMargins(indent, 0, 0, 0);
    auto* wakeColumn = new QVBoxLayout;
    wakeColumn->setSpacing(0);
    wakeColumn->addWidget(m_wakeFromSleep);
    wakeColumn->addWidget(m_wakeAbility);
    otherLayout->addLayout(wakeColumn);

    auto* keyBox = new QGroupBox(QStringLiteral("热键设置"), this);
    m_hideKey->setParent(keyBox);
    m_speakKey->setParent(keyBox);
    m_hideKey->setObjectName(QStringLiteral("HotKey1"));
    m_speakKey->setObjectName(QStringLiteral("HotKey2"));
    auto* hideLabel = new QLabel(QStringLiteral("后台运行："), keyBox);
    auto* speakLabel = new QLabel(QStringLiteral("语音报时："), keyBox);
    hideLabel->setBuddy(m_hideKey);
    speakLabel->setBuddy(m_speakKey);
    auto* keyLayout = new QGridLayout(keyBox);
    keyLayout->addWidget(hideLabel, 0, 0);
    keyLayout->addWidget(m_hideKey, 0, 1);
    keyLayout->addWidget(speakLabel, 1, 0);
    keyLayout->addWidget(m_speakKey, 1, 1);
    m_hideKeyState->setObjectName(QStringLiteral("HotKeyState1"));
    m_speakKeyState->setObjectName(QStringLiteral("HotKeyState2"));
    for (QLabel* state : {m_hideKeyState, m_speakKeyState}) {
        state->setParent(keyBox);
        state->setText(kNotRegistered);
        state->setStyleSheet(QStringLiteral("color: #c00000;"));
        state->hide();
    }
    keyLayout->addWidget(m_hideKeyState, 0, 2);
    keyLayout->addWidget(m_speakKeyState, 1, 2);

    m_saveButton->setObjectName(QStringLiteral("bsSkinButton2"));
    m_saveButton->setToolTip(QStringLiteral("保存设置"));
    m_saveButton->setEnabled(false); // until the settings were read
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsPage::save);

    // The period beside the mode rather than inside it, and 确定 under the hot keys beside the
    // taller 其它设置: stacked, the page is taller than the window with CJK fonts, and rows
    // were squeezed out of sight.
    auto* announceRow = new QHBoxLayout;
    announceRow->addWidget(announceBox, 1);
    announceRow->addWidget(periodBox, 1);
    // The plan data's four commands in a menu beside 确定: as buttons they made the page taller
    // than the window.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(planDataButton());
    buttonRow->addStretch();
    buttonRow->addWidget(m_saveButton);
    auto* keyColumn = new QVBoxLayout;
    keyColumn->addWidget(keyBox);
    keyColumn->addStretch();
    keyColumn->addLayout(buttonRow);
    auto* lower = new QHBoxLayout;
    lower->addWidget(otherBox, 1);
    lower->addLayout(keyColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(workdayBox);
    layout->addLayout(announceRow);
    layout->addLayout(lower);
    layout->addStretch();
}

QPushButton* SettingsPage::planDataButton()
{
    auto* button = new QPushButton(QStringLiteral("计划数据"), this);
    button->setObjectName(QStringLiteral("ButtonS_JiHuaShuJu"));
    button->setToolTip(QStringLiteral("导出、导入、备份或恢复全部计划"));
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("PopupMenuS_JiHuaShuJu"));
    struct Entry
    {
        const char* name;
        QString text;
        QString hint;
        void (SettingsPage::*request)();
    };
    const Entry entries[] = {
        {"N_JiHuaDaoChu", QStringLiteral("导出…"), QStringLiteral("把提醒和倒计时导出为 .ics 日历文件"),
         &SettingsPage::exportPlansRequested},
        {"N_JiHuaDaoRu", QStringLiteral("导入…"), QStringLiteral("从 .ics 日历文件导入提醒"),
         &SettingsPage::importPlansRequested},
        {"N_BeiFen", QStringLiteral("备份…"), QStringLiteral("把全部计划备份到一个文件"), &SettingsPage::backupRequested},
        {"N_HuiFu", QStringLiteral("恢复…"), QStringLiteral("用备份文件替换全部计划"), &SettingsPage::restoreRequested},
    };
    for (const Entry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setToolTip(entry.hint);
        action->setStatusTip(entry.hint);
        connect(action, &QAction::triggered, this, entry.request);
    }
    menu->setToolTipsVisible(true);
    button->setMenu(menu);
    return button;
}

void SettingsPage::preset()
{
    // An entry left by another copy of the programs, or by one that is gone, is not ours.
    m_autostart->setChecked(Autostart::startsAgent(agentPath()));
    display(SettingsValues::read(m_context.settings));
    showHolidayYears();
    showWakeAbility();
    m_saveButton->setEnabled(true);
}

void SettingsPage::display(const SettingsPageValues& values)
{
    tickChoice(m_modes, values.announceMode);
    m_ringInterval->setCurrentText(values.ringInterval);
    tickChoice(m_periods, values.announcePeriod);
    for (int day = 0; day < 7; ++day)
        m_workdays[day]->setChecked(values.workdays[day]);
    m_followHolidays->setChecked(values.followHolidays);
    m_wakeFromSleep->setChecked(values.wakeFromSleep);
    m_hideKey->setCode(values.hideHotKey);
    m_speakKey->setCode(values.speakHotKey);
}

SettingsPageValues SettingsPage::values() const
{
    SettingsPageValues values;
    values.announceMode = tickedChoice(m_modes);
    values.announcePeriod = tickedChoice(m_periods);
    values.ringInterval = m_ringInterval->currentText();
    for (int day = 0; day < 7; ++day)
        values.workdays[day] = m_workdays[day]->isChecked();
    values.followHolidays = m_followHolidays->isChecked();
    values.wakeFromSleep = m_wakeFromSleep->isChecked();
    values.hideHotKey = m_hideKey->code();
    values.speakHotKey = m_speakKey->code();
    return values;
}

QString SettingsPage::agentPath() const
{
    return QDir(m_context.programFolder).filePath(kAgentExecutable);
}

void SettingsPage::save()
{
    // A refused write throws out of here: the save ends at that step, the agent is not told
    // and no success is claimed.
    SettingsValues::write(m_context.settings, values(), [this] {
        if (m_autostart->isChecked())
            Autostart::write(agentPath());
        else
            Autostart::removeFor(agentPath());
    });
    m_context.tellAgent(Notice::Settings);
    // The agent has registered the keys again by the time it answers: it reads its messages
    // in order. (A Wayland desktop's service answers the agent later; until then the agent
    // tells what the unchanged keys had, and the marks are shown again on its notice.)
    showHotKeyStates();
    m_context.messages.information(QStringLiteral("恭喜您，设置保存成功！"));
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showHotKeyStates();
}

void SettingsPage::showWakeAbility()
{
    SleepWaking::findAbility(m_context.rtcClassFolder, this, [this](WakeAbility ability) {
        m_wakeAbility->setText(SleepWaking::abilityText(ability));
        // Read with the box by screen readers: what ticking it would do here.
        m_wakeFromSleep->setAccessibleDescription(SleepWaking::abilityText(ability));
        const bool works = ability == WakeAbility::CanWake;
        m_wakeAbility->setStyleSheet(works ? QString() : QStringLiteral("color: #c00000;"));
        m_wakeAbility->setToolTip(
            ability == WakeAbility::NeedsHelper
                ? QStringLiteral("此系统不允许程序自行定时唤醒计算机；请用安装包安装本软件，它带有唤醒助手。")
                : QString());
        // Laid out at once, its group and then the page, even while the page is hidden: it is
        // shown as it stands.
        m_wakeAbility->parentWidget()->layout()->activate();
        layout()->activate();
    });
}

void SettingsPage::showHotKeyStates()
{
    // Also shown where the desktop (Wayland without a shortcut service) offers no global hot
    // keys at all: another key would not help there.
    const QString help =
        QStringLiteral("按下时不会起作用。若已被桌面（如切换工作区的快捷键）或其他程序占用，"
                       "请换一个组合键；若此桌面不提供全局热键（部分 Wayland 桌面），"
                       "任何组合键都无法使用，请改用托盘图标或设置窗口。");
    const QMap<QString, QString> problems = agentHotKeyProblems();
    for (const auto& [state, key] : {std::pair{m_hideKeyState, SettingKeys::kHideHotKey.key},
                                     std::pair{m_speakKeyState, SettingKeys::kSpeakHotKey.key}}) {
        // Why, where the agent can say; in a few characters, as the page has room for no more.
        const QString why = problems.value(key);
        state->setText(why.isEmpty() ? kNotRegistered : why);
        state->setToolTip(kNotRegistered +
                          (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)) +
                          QStringLiteral("：") + help);
        state->setVisible(problems.contains(key));
    }
}

void SettingsPage::showHolidayYears()
{
    const Workdays::CalendarState state = Workdays::calendarState(
        m_context.programFolder, m_context.dataFolder, m_context.clock.now().date().year());
    m_holidayYears->setText(state.coverage);
    m_holidayProblem->setText(state.problem);
    m_holidayProblem->setToolTip(state.problemDetail);
    m_holidayProblem->setVisible(!state.problem.isEmpty());
}

void SettingsPage::chooseHolidayFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("导入节假日日历"), QDir::homePath(),
                                     QStringLiteral("iCalendar 日历文件 (*.ics);;所有文件 (*)"));
    if (!path.isEmpty())
        importHolidays(path);
}

void SettingsPage::importHolidays(const QString& icsPath)
{
    if (m_import.isRunning())
        return;
    // Written at once, not with 确定: the agent reads the file when it changes.
    m_importButton->setEnabled(false);
    m_importButton->setText(QStringLiteral("正在导入…"));
    m_import.setFuture(HolidayImport::importInBackground(
        icsPath, QDir(m_context.dataFolder).filePath(HolidayCalendar::kUserFileName)));
}

void SettingsPage::reportImport()
{
    const HolidayImport::Outcome outcome = m_import.result();
    showHolidayYears();
    m_importButton->setText(QStringLiteral("导入…"));
    m_importButton->setEnabled(true);
    if (outcome.imported)
        m_context.messages.information(outcome.message);
    else
        m_context.messages.warning(outcome.message);
    emit holidaysImported();
}
