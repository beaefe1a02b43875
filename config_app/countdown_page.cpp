/*
 * The countdown page: an editor of four span boxes and a music-and-text group, and a list whose
 * remaining-seconds column counts down once a second. start checks the boxes and the music, stores
 * the entries in config.ini, turns the span into a target moment and appends a countdown row, then
 * reloads the lists and tells the agent. tickMonitor passes the list's remaining texts to
 * tickCountdowns, writes back the ones that changed together with their next-run text, and reopens
 * the table when a reload is needed. setPlans starts the timer the first time the list gets rows;
 * this page never stops it.
 */
#include "countdown_page.h"

#include "editor_support.h"
#include "music_text_group.h"

#include "clock.h"
#include "config_context.h"
#include "countdown_span.h"
#include "next_run.h"
#include "plan_periods.h"
#include "settings_keys.h"
#include "time_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

using namespace PlanTexts;

namespace {

// Indexes into the column list of countdownSetup: 下次执行 is the fourth column and 剩余秒数 the fifth.
constexpr int kNextRunColumn = 3;
constexpr int kRemainingColumn = 4;

// Fields are given by position. The {} stands where launchSetup puts its 修改 button.
PlanPage::Setup countdownSetup()
{
    return {kCountdown,
            QString(),
            QStringLiteral("Panel_daoguanli"),
            QStringLiteral("ListView_Dao"),
            QStringLiteral("倒计时列表"),
            {{QStringLiteral("内容"), 120},
             {QStringLiteral("日期"), 80},
             {QStringLiteral("时间"), 62},
             {QStringLiteral("下次执行"), 130, PlanListPanel::SortBy::NextRun},
             {QStringLiteral("剩余秒数"), 65, PlanListPanel::SortBy::Number},
             {QStringLiteral("音乐"), 60}},
            {QStringLiteral("Dao_XinJian"), QStringLiteral("新建倒计时"),
             QStringLiteral("制订一个新的倒计时提醒")},
            {},
            {QStringLiteral("Dao_ShanChu"), QStringLiteral("删除倒计时"),
             QStringLiteral("删除选中的倒计时提醒")},
            QStringLiteral("Dao_QingKong"),
            QStringLiteral("Panel_daoxinjian"),
            QStringLiteral("Button_daoquxiao")};
}

// Items run from "0" to last inclusive, so 31 gives 32 items. The box stays typable, so start may
// receive a text that is not in the list.
QComboBox* spanBox(const QString& name, int last, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    EditorSupport::makeTypable(*box);
    for (int i = 0; i <= last; ++i)
        box->addItem(QString::number(i));
    return box;
}

} // namespace

CountdownPage::CountdownPage(ConfigContext& context, QWidget* parent)
    : PlanPage(context, countdownSetup(), parent),
      m_music(new MusicTextGroup(QStringLiteral("第二步：选择闹铃音乐及内容"),
                                 {QStringLiteral("Edit9_1"), QStringLiteral("Button9_1"),
                                  QStringLiteral("Button9_2"), QStringLiteral("Memo9_1"),
                                  QStringLiteral("倒计时音乐")},
                                 context, editorPanel())),
      m_monitor(new QTimer(this))
{
    m_monitor->setObjectName(QStringLiteral("DaoJiShi"));
    // Once a second, matching the one-second steps of the remaining column.
    m_monitor->setInterval(1000);
    connect(m_monitor, &QTimer::timeout, this, &CountdownPage::tickMonitor);

    auto* spanGroup = new QGroupBox(QStringLiteral("第一步：设置倒数时间"), editorPanel());
    auto* spanRow = new QHBoxLayout(spanGroup);
    // Days run 0 to 31, hours 0 to 24, and minutes and seconds 0 to 59.
    const std::tuple<QString, int, QString> boxes[] = {
        {QStringLiteral("ComboBox9_1"), 31, QStringLiteral("天")},
        {QStringLiteral("ComboBox9_2"), 24, QStringLiteral("时")},
        {QStringLiteral("ComboBox9_3"), 59, QStringLiteral("分")},
        {QStringLiteral("ComboBox9_4"), 59, QStringLiteral("秒")}};
    for (int i = 0; i < 4; ++i) {
        const auto& [name, last, unit] = boxes[i];
        m_span[i] = spanBox(name, last, spanGroup);
        auto* label = new QLabel(unit, spanGroup);
        label->setBuddy(m_span[i]);
        spanRow->addWidget(m_span[i], 1);
        spanRow->addWidget(label);
    }

    QPushButton* startButton = layOutEditor(
        spanGroup, m_music,
        {QStringLiteral("Button9_3"), QStringLiteral("开始"), QStringLiteral("开始倒计时")});

    connect(startButton, &QPushButton::clicked, this, &CountdownPage::start);
}

void CountdownPage::preset()
{
    const SettingsFile& settings = context().settings;
    m_music->setMusicPath(settings.readText(SettingKeys::kCountdownMusic));
    m_music->setText(settings.readText(SettingKeys::kCountdownText));
    m_span[0]->setCurrentText(settings.readText(SettingKeys::kCountdownDays));
    m_span[1]->setCurrentText(settings.readText(SettingKeys::kCountdownHours));
    m_span[2]->setCurrentText(settings.readText(SettingKeys::kCountdownMinutes));
    m_span[3]->setCurrentText(settings.readText(SettingKeys::kCountdownSeconds));
    m_music->setFolder(settings.readText(SettingKeys::kCountdownFolder));
}

void CountdownPage::setPlans(const QList<ListedPlan>& plans)
{
    PlanPage::setPlans(plans);
    // The isActive check keeps repeated setPlans calls from restarting the timer and shifting its
    // tick.
    if (!plans.isEmpty() && !m_monitor->isActive())
        m_monitor->start();
}

void CountdownPage::tickMonitor()
{
    // The items first: a list sorted by a column it changes may move them.
    QTreeWidget* view = list();
    // items and remaining are filled in step, so the same index refers to the same row in both.
    QList<QTreeWidgetItem*> items;
    QStringList remaining;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        items << view->topLevelItem(i);
        remaining << items.last()->text(kRemainingColumn);
    }
    // tick.remaining is read by the same index as remaining, and an entry is treated as changed
    // only when its text differs.
    const CountdownTick tick = tickCountdowns(remaining);
    for (int i = 0; i < tick.remaining.size(); ++i) {
        if (tick.remaining[i] == remaining[i])
            continue; // unreadable, or after the one that ran out
        items[i]->setText(kRemainingColumn, tick.remaining[i]);
        // Keeps the column's sort order numeric, so that 9 sorts before 10.
        PlanListPanel::setNumberOrder(items[i], kRemainingColumn);
        // The next-run column shows the new remaining seconds as text.
        const QString next = NextRun::remainingText(tick.remaining[i].toLongLong());
        items[i]->setText(kNextRunColumn, next);
        items[i]->setToolTip(kNextRunColumn, next);
    }
    if (tick.reloadNeeded) {
        // The agent may have deleted rows meanwhile.
        context().table->reopen();
        context().reloadPlanLists();
    }
}

void CountdownPage::start()
{
    ConfigContext& ctx = context();
    const QString missing[] = {
        QStringLiteral("您尚未选择倒数天数"), QStringLiteral("您尚未选择倒数小时"),
        QStringLiteral("您尚未选择倒数分钟"), QStringLiteral("您尚未选择倒数秒钟")};
    // Only the first empty box is reported. For example, with the hour and second boxes empty,
    // only the hour message appears.
    for (int i = 0; i < 4; ++i) {
        if (m_span[i]->currentText().isEmpty()) {
            ctx.messages.warning(missing[i]);
            return;
        }
    }
    if (m_music->musicPath().isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未选择播放音乐！"));
        return;
    }
    if (m_music->text().isEmpty()) {
        ctx.messages.warning(QStringLiteral("您尚未输入提醒内容"));
        return;
    }
    const QString days = m_span[0]->currentText();
    const QString hours = m_span[1]->currentText();
    const QString minutes = m_span[2]->currentText();
    const QString seconds = m_span[3]->currentText();
    // The result is one of OutOfRange, Seconds or NotANumber, and each case is handled below.
    const CountdownSpan::Result span = CountdownSpan::compute(days, hours, minutes, seconds);
    // A span that does not fit 32 bits of seconds would wrap to a wrong moment: refuse it
    // before anything is written.
    if (std::holds_alternative<CountdownSpan::OutOfRange>(span)) {
        ctx.messages.warning(QStringLiteral("倒数时间太长，最长约为68年，请重新设置！"));
        return;
    }
    // A moment already reached would never ring nor be listed, and its row would stay.
    if (const auto* seconds = std::get_if<CountdownSpan::Seconds>(&span); seconds && seconds->value <= 0) {
        ctx.messages.warning(QStringLiteral("倒计时时间必须大于0秒！"));
        return;
    }

    const QString music = m_music->musicPath();
    const QString text = m_music->text();
    // The entries are stored in config.ini before the NotANumber case throws, so a text that
    // cannot be read is stored as well.
    ctx.settings.writeText(SettingKeys::kCountdownDays, days);
    ctx.settings.writeText(SettingKeys::kCountdownHours, hours);
    ctx.settings.writeText(SettingKeys::kCountdownMinutes, minutes);
    ctx.settings.writeText(SettingKeys::kCountdownSeconds, seconds);
    ctx.settings.writeText(SettingKeys::kCountdownText, text);
    ctx.settings.writeText(SettingKeys::kCountdownMusic, music);
    ctx.settings.writeText(SettingKeys::kCountdownFolder, folderPart(music));
    // Throwing here leaves the table unchanged: no row is appended and the agent is not told.
    if (const auto* bad = std::get_if<CountdownSpan::NotANumber>(&span))
        throw std::runtime_error(
            QStringLiteral("'%1' is not a valid integer value").arg(bad->text).toStdString());

    // OutOfRange has returned and NotANumber has thrown above, so here the span is taken as
    // Seconds.
    const QDateTime target =
        CountdownSpan::target(ctx.clock.now(), std::get<CountdownSpan::Seconds>(span).value);
    // The row keeps the target date and time, with the music where a launch row keeps its program
    // path and the text after it.
    ctx.table->append({0, kCountdown, kNone, TimeTexts::dateText(target.date()),
                       TimeTexts::timeText(target.time()), music, text, kNone});
    ctx.reloadPlanLists();
    QApplication::beep();
    // Told before the information box, as on the launch page, so the agent can take up the
    // countdown while the box waits.
    ctx.tellAgent(Notice::NewCountdown);
    ctx.messages.information(QStringLiteral("倒计时开始了！"));
    finishSave();
}
