/*
 * Builds the configuration window from a tab control, seven pages, the side info panels and a
 * status bar, and wires the list menu, backup, calendar and home-page signals to the plan pages.
 * start() must run before the window is used: it checks the data folder, presets the editors from
 * the settings and opens the plan table, and only then sets m_started. reloadPlanLists() is the
 * one path that refills the four plan pages and the counters; the table watcher, the settings and
 * holiday file watchers, agent notices and m_nextRunTimer all lead back to it. paintEvent and
 * announceSettled emit settled() once, so the caller can hold back work until the window has
 * shown.
 */
#include "main_window.h"

#include "accessibility.h"
#include "alarm_page.h"
#include "calendar_transfer.h"
#include "clock.h"
#include "countdown_page.h"
#include "holiday_calendar.h"
#include "home_page.h"
#include "info_panels.h"
#include "launch_page.h"
#include "notices.h"
#include "page_control.h"
#include "plan_backup_actions.h"
#include "plan_list_menu.h"
#include "plan_list_panel.h"
#include "settings_page.h"
#include "shutdown_page.h"
#include "sound_player.h"
#include "status_links.h"
#include "stopwatch_page.h"
#include "uptime.h"
#include "usage_texts.h"
#include "watched_file.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// How long after its first paint a window that is not made active counts as settled.
constexpr int kSettleMs = 200;

// A white variant for the checked tab, which is drawn in the accent colour.
QIcon tabIcon(const QString& name)
{
    // The plain file serves every mode and state; the _on file is added only for Normal mode in
    // the On state, the state a checked tool button draws.
    QIcon icon(QStringLiteral(":/config/icons/%1.svg").arg(name));
    icon.addFile(QStringLiteral(":/config/icons/%1_on.svg").arg(name), {}, QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

// Delegates with dataFolder equal to programFolder, so config.ini and the plan table sit beside
// the executables.
MainWindow::MainWindow(const QString& programFolder, const Clock& clock, SoundPlayer& preview, QWidget* parent)
    : MainWindow(programFolder, programFolder, clock, preview, parent)
{
}

// Member order matters: m_message1 is declared before m_context, which is handed it, and m_pages
// is built before every page because each page is parented to its pageParent().
MainWindow::MainWindow(const QString& programFolder, const QString& dataFolder, const Clock& clock,
                       SoundPlayer& preview, QWidget* parent)
    // The flags before the children: set later, they would style the whole tree again.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_message1(this), m_context(programFolder, dataFolder, clock, m_message1, preview),
      m_pages(new PageControl(this)), m_home(new HomePage(m_pages->pageParent())),
      m_alarm(new AlarmPage(m_context, m_pages->pageParent())),
      m_shutdown(new ShutdownPage(m_context, m_pages->pageParent())),
      m_launch(new LaunchPage(m_context, m_pages->pageParent())),
      m_countdown(new CountdownPage(m_context, m_pages->pageParent())),
      m_stopwatch(new StopwatchPage(clock, m_pages->pageParent())),
      m_settings(new SettingsPage(m_context, m_pages->pageParent())), m_info(new InfoPanels(this)), m_menu(new PlanListMenu(this)),
      m_status(new QLabel(this)), m_links(new StatusLinks(programFolder, m_context.settings, this)),
      m_backupActions(new PlanBackupActions(m_context, this)), m_calendar(new CalendarTransfer(m_context, this)),
      m_statusTimer(new QTimer(this)), m_nextRunTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("悦时电脑闹钟 6.4.1"));
    // Code that holds only the context asks for a relisting through this callback, so all four
    // pages and the counters are refilled together.
    m_context.reloadPlanLists = [this] { reloadPlanLists(); };

    // Named before addPage, which builds each tab's object name from its page's, e.g.
    // TabSheet_naozhong_Tab.
    m_alarm->setObjectName(QStringLiteral("TabSheet_naozhong"));
    m_shutdown->setObjectName(QStringLiteral("TabSheet_guanji"));
    m_launch->setObjectName(QStringLiteral("TabSheet_dakai"));
    m_countdown->setObjectName(QStringLiteral("TabSheet_daojishi"));
    // The order of addPage sets the stack indices: home 0, alarm 1, shutdown 2, launch 3,
    // countdown 4; openEditor depends on this through kind + 1.
    m_pages->addPage(m_home, QStringLiteral("首页"), tabIcon(QStringLiteral("home")));
    m_pages->addPage(m_alarm, QStringLiteral("闹钟"), tabIcon(QStringLiteral("alarm")));
    m_pages->addPage(m_shutdown, QStringLiteral("定时关机"), tabIcon(QStringLiteral("shutdown")));
    m_pages->addPage(m_launch, QStringLiteral("定时打开"), tabIcon(QStringLiteral("launch")));
    m_pages->addPage(m_countdown, QStringLiteral("倒计时"), tabIcon(QStringLiteral("countdown")));
    m_pages->addPage(m_stopwatch, QStringLiteral("计时器"), tabIcon(QStringLiteral("stopwatch")));
    m_pages->addPage(m_settings, QStringLiteral("设置"), tabIcon(QStringLiteral("settings")));

    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("PanelStatus"));
    statusBar->setAttribute(Qt::WA_StyledBackground);
    auto* nowLabel = new QLabel(QStringLiteral("现在是："), statusBar);
    m_status->setObjectName(QStringLiteral("LabelStatus_1"));
    m_status->setParent(statusBar);
    nowLabel->setBuddy(m_status);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(10, 3, 10, 3);
    statusLayout->addWidget(nowLabel);
    statusLayout->addWidget(m_status, 1);
    m_links->setParent(statusBar);
    statusLayout->addWidget(m_links);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_pages, 1);
    body->addWidget(m_info);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(statusBar);

    m_menu->attach(m_alarm->listPanel(), false);
    m_menu->attach(m_shutdown->listPanel(), false);
    m_menu->attach(m_launch->listPanel(), false);
    m_menu->attach(m_countdown->listPanel(), true);
    connect(m_menu, &PlanListMenu::editTriggered, this, [this] {
        // Editing is offered only when the page allows it; deleting has no such check here.
        if (PlanPage* page = currentPlanPage(); page && page->canModify())
            page->modifySelected();
    });
    connect(m_menu, &PlanListMenu::deleteTriggered, this, [this] {
        if (PlanPage* page = currentPlanPage())
            page->deleteSelected();
    });
    connect(m_settings, &SettingsPage::backupRequested, m_backupActions, &PlanBackupActions::chooseBackupFile);
    connect(m_settings, &SettingsPage::restoreRequested, m_backupActions, &PlanBackupActions::chooseRestoreFile);
    connect(m_menu, &PlanListMenu::exportTriggered, this, &MainWindow::exportSelectedPlan);
    connect(m_menu, &PlanListMenu::importTriggered, m_calendar, &CalendarTransfer::import);
    connect(m_settings, &SettingsPage::exportPlansRequested, m_calendar, &CalendarTransfer::exportAll);
    connect(m_settings, &SettingsPage::importPlansRequested, m_calendar, &CalendarTransfer::import);
    connect(m_home, &HomePage::newPlanRequested, this, &MainWindow::openEditor);
    connect(m_pages, &PageControl::tabStripPressed, this, &MainWindow::onTabStripPressed);

    // Single-shot: reloadPlanLists restarts it for each next moment, so it never fires on an
    // interval of its own.
    m_nextRunTimer->setSingleShot(true);
    m_nextRunTimer->setTimerType(Qt::PreciseTimer);
    connect(m_nextRunTimer, &QTimer::timeout, this, &MainWindow::reloadPlanLists);

    m_statusTimer->setObjectName(QStringLiteral("Timer1"));
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, &MainWindow::updateStatus);

    publishAccessibility(this);
    // The classic size, unless the desktop's fonts need more room for a page.
    setFixedSize(QSize(654, 444).expandedTo(minimumSizeHint()));

    // Centred on the primary screen's available area; with no primary screen the position is left
    // to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

bool MainWindow::start()
{
    // Before anything is written: the first use would already write config.ini.
    if (const QString problem = DataLocation::writeProblem(m_context.dataFolder); !problem.isEmpty()) {
        // Returned before the settings or the table are touched, so nothing is written into a
        // folder that cannot be written.
        m_message1.plain(QMessageBox::Warning, QStringLiteral("程序终止"), problem);
        return false;
    }
    const QDateTime now = m_context.clock.now();
    m_home->setToday(UsageTexts::todayText(now.date()));
    // A SettingsError skips the presets after the throwing one: a throw from the alarm page leaves
    // launch, shutdown, countdown and settings unset.
    try {
        m_info->setDaysUsed(UsageTexts::daysUsed(m_context.settings, now));
        m_alarm->preset();
        m_launch->preset();
        m_shutdown->preset();
        m_countdown->preset();
        m_settings->preset();
    } catch (const SettingsError& error) {
        // The settings only fill the count and the editors' last values: the plans can still be
        // managed, and nothing is written over a file that could not be read.
        m_message1.error(error.message());
    }
    // Shown at once, then refreshed each second by the timer, even when the settings failed.
    updateStatus();
    m_statusTimer->start();
    // Opens the click only if setGuideSound came first; otherwise setGuideSound opens it, as
    // m_started will be true by then.
    openGuideSound();

    try {
        // A PlanTableError from opening the table, the first listing or setting up the watchers
        // ends start() with a message, leaving m_started false.
        m_context.table = std::make_unique<PlanTable>(QDir(m_context.dataFolder).filePath(DataLocation::kTableFileName));
        reloadPlanLists();
        // The agent deletes one-off rows that fired; others may write the table too.
        auto* tableFile = new WatchedFile(m_context.table->filePath(), this);
        connect(tableFile, &WatchedFile::changed, this, &MainWindow::tableChangedOutside);
        // The agent announces its own changes (稍后提醒) with 刷新: no wait for the watcher.
        // The work days and holidays decide 下次执行: config.ini and both holiday files.
        for (const QString& path : {m_context.settings.path(),
                                    QDir(m_context.programFolder).filePath(HolidayCalendar::kShippedFileName),
                                    QDir(m_context.dataFolder).filePath(HolidayCalendar::kUserFileName)})
            connect(new WatchedFile(path, this), &WatchedFile::changed, this, &MainWindow::reloadPlanLists);
        auto* notices = new NoticeListener(this);
        connect(notices, &NoticeListener::noticeReceived, this, [this](Notice notice) {
            // Refresh goes through tableChangedOutside, which relists only if the table reports a
            // change; hot-key answers are shown only while the settings page is visible.
            if (notice == Notice::Refresh)
                tableChangedOutside();
            else if (notice == Notice::HotKeysAnswered && m_settings->isVisible())
                m_settings->showHotKeyStates();
        });
    } catch (const PlanTableError&) {
        m_message1.plain(QMessageBox::Warning, QStringLiteral("程序终止"),
                         QStringLiteral("无法打开计划文件！请重新安装计划文件。"));
        return false;
    }
    // Set last, so a setGuideSound call before this point only stores the player.
    m_started = true;
    return true;
}

void MainWindow::setGuideSound(SoundPlayer& guide)
{
    m_guide = &guide;
    if (m_started)
        openGuideSound();
}

void MainWindow::openGuideSound()
{
    if (m_guide)
        m_guide->open(QStringLiteral(":/config/guide.wav"));
}

void MainWindow::tableChangedOutside()
{
    // A PlanTableError from the check or from the relisting is shown as an error, and the pages
    // keep the lists they had.
    try {
        if (m_context.table->changedElsewhere())
            reloadPlanLists();
    } catch (const PlanTableError& error) {
        m_message1.error(error.message());
    }
}

void MainWindow::reloadPlanLists()
{
    // One now serves both the lists and the timer. Example: now 23:59:59.900 with refreshAt at
    // midnight is 100 ms, so the timer waits 150 ms; a refreshAt already past clamps to 0 and
    // fires after 50 ms.
    const QDateTime now = m_context.clock.now();
    const PlanLists lists = loadPlanLists(*m_context.table, now, m_context.workWeek());
    // All four lists and the counters come from the one load, so they agree with each other.
    m_alarm->setPlans(lists.alarms);
    m_shutdown->setPlans(lists.shutdowns);
    m_launch->setPlans(lists.launches);
    m_countdown->setPlans(lists.countdowns);
    m_info->setCounters(counterTexts(lists));
    // A little after the moment: a timer may end a few milliseconds early.
    m_nextRunTimer->start(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(lists.refreshAt)) + 50));
}

void MainWindow::updateStatus()
{
    // Rebuilt from the clock and the uptime at each call, so a late tick only delays the text.
    m_status->setText(UsageTexts::statusText(m_context.clock.now().time(), uptimeSeconds()));
}

QList<PlanPage*> MainWindow::planPages() const
{
    // Index order is the kind of openEditor and the tab order after the home page.
    return {m_alarm, m_shutdown, m_launch, m_countdown};
}

PlanPage* MainWindow::currentPlanPage() const
{
    // Null when the current page is not a PlanPage, which makes the menu's edit and delete do
    // nothing there.
    return qobject_cast<PlanPage*>(m_pages->currentPage());
}

void MainWindow::exportSelectedPlan()
{
    PlanPage* page = currentPlanPage();
    // No plan page and no selection end in the same warning.
    const QTreeWidgetItem* item = page ? page->listPanel()->selectedItem() : nullptr;
    if (!item) {
        m_message1.warning(QStringLiteral("请先选中要导出的计划。"));
        return;
    }
    // By the row's ID: the line's texts are what the list shows, not what the table holds.
    std::optional<PlanRecord> row;
    try {
        // A row removed since it was listed, for example a one-off the agent deleted, gives no row
        // and the kPlanGone warning.
        row = m_context.table->find(PlanListPanel::idOf(item));
    } catch (const PlanTableError& error) {
        m_message1.error(error.message());
        return;
    }
    if (!row) {
        m_message1.warning(kPlanGone);
        return;
    }
    // Exported as a list of one row.
    m_calendar->exportRows({*row});
}

void MainWindow::openEditor(int kind)
{
    // QList::value yields null for a kind outside 0 to 3, so an unknown kind does nothing.
    PlanPage* page = planPages().value(kind);
    if (!page)
        return;
    page->newPlan();
    // Example: kind 2 is the launch page, shown at tab index 3.
    m_pages->setCurrentIndex(kind + 1); // the home page comes first
}

void MainWindow::onTabStripPressed()
{
    // Not waited for: the tab switches while the click sounds.
    if (m_guide)
        m_guide->play();
    // Every plan page goes back to its list on any strip press, not only the page being left.
    for (PlanPage* page : planPages())
        page->showList();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Queued: after the whole window was drawn.
    if (m_settled)
        return;
    // An active window settles on the next pass of the event loop; an inactive one starts a single
    // 200 ms timer on its first paint, and later paints start none.
    if (isActiveWindow())
        QTimer::singleShot(0, this, &MainWindow::announceSettled);
    else if (!std::exchange(m_painted, true))
        QTimer::singleShot(kSettleMs, this, &MainWindow::announceSettled);
}

void MainWindow::announceSettled()
{
    // The exchange makes settled() fire once even when both the immediate and the delayed timer
    // run.
    if (!std::exchange(m_settled, true))
        emit settled();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising ends the program; the agent stays in the tray to call it up again. Queued:
    // the window is still changing its state here.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
