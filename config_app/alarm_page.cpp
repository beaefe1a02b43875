/*
 * The alarm list and its editor are built on PlanPage from a fixed setup, with a period editor and
 * a music-and-text group placed in PlanPage's editor panel. preset fills both from the clock and
 * config.ini, while a new plan resets only the period. Saving checks the music and text and writes
 * them back to config.ini. It then appends a reminder row, reloads the lists and tells the agent
 * before showing the confirmation box.
 */
#include "alarm_page.h"

#include "music_text_group.h"

#include "clock.h"
#include "config_context.h"
#include "period_editor.h"
#include "settings_keys.h"
#include "sound_player.h"

#include <QApplication>
#include <QPushButton>

using namespace PlanTexts;

namespace {

// Each column entry pairs a header with a width. 下次执行 is the only column given SortBy::NextRun.
PlanPage::Setup alarmSetup()
{
    return {kReminder,
            QStringLiteral("闹铃"),
            QStringLiteral("Panel_naoguanli"),
            QStringLiteral("ListView"),
            QStringLiteral("闹钟列表"),
            {{QStringLiteral("周期"), 48},
             {QStringLiteral("内容"), 90},
             {QStringLiteral("日期"), 78},
             {QStringLiteral("星期"), 34},
             {QStringLiteral("时间"), 58},
             {QStringLiteral("下次执行"), 150, PlanListPanel::SortBy::NextRun},
             {QStringLiteral("音乐"), 50}},
            {QStringLiteral("NaoZhong_XinJian"), QStringLiteral("新建闹钟"),
             QStringLiteral("制订一个新的闹钟计划")},
            {QStringLiteral("NaoZhong_XiuGai"), QStringLiteral("修改闹钟"),
             QStringLiteral("修改选中的计划")},
            {QStringLiteral("NaoZhong_ShanChu"), QStringLiteral("删除闹钟"),
             QStringLiteral("删除选中的计划")},
            QStringLiteral("NaoZhong_QingKong"),
            QStringLiteral("Panel_naoxinjian"),
            QStringLiteral("Button_naoquxiao")};
}

} // namespace

// Both editors can be parented to editorPanel() in the initializer list because the PlanPage base
// is already constructed by then.
AlarmPage::AlarmPage(ConfigContext& context, QWidget* parent)
    : PlanPage(context, alarmSetup(), parent),
      m_period(
          new PeriodEditor({{QStringLiteral("RadioButton2_1"), QStringLiteral("RadioButton2_2"),
                             QStringLiteral("RadioButton2_3"), QStringLiteral("RadioButton2_4"),
                             QStringLiteral("RadioButton2_5")},
                            QStringLiteral("DateTimePicker2_1"),
                            QStringLiteral("ComboBox2_1"),
                            QStringLiteral("DateTimePicker2_2"),
                            QStringLiteral("ComboBox2_2")},
                           editorPanel())),
      m_music(new MusicTextGroup(QStringLiteral("第三步：选择闹铃音乐及内容"),
                                 {QStringLiteral("Edit2_1"), QStringLiteral("Button2_1"),
                                  QStringLiteral("Button_naoShiTing"), QStringLiteral("Memo2_1"),
                                  QStringLiteral("闹铃音乐")},
                                 context, editorPanel()))
{
    // layOutEditor places the two groups and hands back the save button it creates, which is then
    // wired to save.
    QPushButton* saveButton = layOutEditor(m_period, m_music,
                                           {QStringLiteral("Button2_3"), QStringLiteral("确定"),
                                            QStringLiteral("保存制定的定时提醒计划")});

    connect(saveButton, &QPushButton::clicked, this, &AlarmPage::save);
}

void AlarmPage::preset()
{
    m_period->preset(context().clock.now());
    // The music, text and folder come back from the values the last save stored.
    m_music->setMusicPath(context().settings.readText(SettingKeys::kAlarmMusic));
    m_music->setText(context().settings.readText(SettingKeys::kAlarmText));
    m_music->setFolder(context().settings.readText(SettingKeys::kAlarmFolder));
}

void AlarmPage::fillInNewPlan()
{
    // Only the period is reset, so a new plan keeps the music and text last used in the group.
    m_period->preset(context().clock.now());
}

void AlarmPage::save()
{
    ConfigContext& ctx = context();
    // The music is checked before the text, so with both empty only the music warning shows.
    // Nothing is written until both checks pass.
    if (m_music->musicPath().isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未选择播放音乐！"));
        return;
    }
    if (m_music->text().isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未输入提醒内容"));
        return;
    }
    const PeriodFields fields = m_period->fields();
    // The preview sound is stopped before the plan is stored.
    m_music->stopListening();

    const QString music = m_music->musicPath();
    const QString text = m_music->text();
    // The folder part of the chosen path is stored under kAlarmFolder, which preset later hands
    // back to the music group.
    ctx.settings.writeText(SettingKeys::kAlarmFolder, folderPart(music));
    ctx.settings.writeText(SettingKeys::kAlarmMusic, music);
    ctx.settings.writeText(SettingKeys::kAlarmText, text);

    // Written with kind kReminder and the period, weekday and date taken from the editor at save
    // time.
    ctx.table->append({0, kReminder, fields.weekday, fields.date, m_period->timeText(), music, text,
                       fields.period});
    ctx.reloadPlanLists();
    QApplication::beep();
    // Before the box: the agent must arm the plan while the box waits for the user.
    ctx.tellAgent(Notice::NewReminder);
    // The saved message changes when oneOffHasPassed finds that a one-off plan's time is already
    // past at the clock's now.
    ctx.messages.information(savedText(QStringLiteral("恭喜您，计划保存成功！您可以继续设置定时提醒计划。"),
                                       oneOffHasPassed(fields, m_period->timeText(), ctx.clock.now())));
    finishSave();
}
