#include "agent_window.h"

#include "about_window.h"
#include "clock.h"
#include "data_location.h"
#include "desktop_clock.h"
#include "desktop_lacks.h"
#include "file_opener.h"
#include "help_window.h"
#include "live_holiday_calendar.h"
#include "missed_plan_watch.h"
#include "missed_plans_window.h"
#include "plan_scheduler.h"
#include "server_pages.h"
#include "time_announcer.h"
#include "plan_table.h"
#include "settings_keys.h"
#include "sleep_watch.h"
#include "snoozed_reminder.h"
#include "system_time.h"
#include "time_sync_window.h"
#include "watched_file.h"
#include "window_placement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Where glibc finds the local zone when TZ is unset; timedated replaces this link.
const QString kLocalZoneFile = QStringLiteral("/etc/localtime");
} // namespace

AgentWindow::AgentWindow(const QString& programFolder, const Clock& clock, QWidget* parent)
    : AgentWindow(programFolder, programFolder, clock, parent)
{
}

AgentWindow::AgentWindow(const QString& programFolder, const QString& dataFolder,
                         const Clock& clock, QWidget* parent)
    : QWidget(parent), m_programFolder(programFolder), m_dataFolder(dataFolder), m_clock(clock),
      m_settings(QDir(dataFolder).filePath(DataLocation::kSettingsFileName), programFolder),
      m_updateCheck(m_settings, clock, programFolder, dataFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kAgentTitle);

    connect(m_tray.mainWindow, &QAction::triggered, this, &AgentWindow::N1Click);
    connect(m_tray.announce, &QAction::triggered, this, &AgentWindow::N2Click);
    connect(m_tray.background, &QAction::triggered, this, &AgentWindow::N3Click);
    connect(m_tray.speak, &QAction::triggered, this, &AgentWindow::speakRequested);
    connect(m_tray.exit, &QAction::triggered, this, &AgentWindow::N8Click);
    connect(&m_hotKeys, &GlobalHotKeys::pressed, this, &AgentWindow::WMHotKey);
    // The settings page asks again which keys are registered.
    connect(&m_hotKeys, &GlobalHotKeys::registrationAnswered, this,
            [] { broadcastNotice(Notice::HotKeysAnswered); });
    connect(m_tray.clock, &QAction::triggered, this, &AgentWindow::N13Click);
    connect(m_tray.timeSync, &QAction::triggered, this, &AgentWindow::N12Click);
    connect(m_tray.helpText, &QAction::triggered, this, &AgentWindow::N11Click);
    connect(m_tray.homePage, &QAction::triggered, this, &AgentWindow::N4Click);
    connect(m_tray.feedback, &QAction::triggered, this, &AgentWindow::N6Click);
    connect(m_tray.checkUpdate, &QAction::triggered, this, &AgentWindow::N10Click);
    connect(m_tray.about, &QAction::triggered, this, &AgentWindow::N7Click);
}

AgentWindow::~AgentWindow() = default;

bool AgentWindow::start(PlanActions& actions)
{
    if (const QString problem = DataLocation::writeProblem(m_dataFolder); !problem.isEmpty()) {
        m_messageBox.showError(problem);
        return false;
    }
    readSettings();
    registerHotKeys();
    m_tray.icon().show();
    try {
        // Only read: a start writes nothing to config.ini, which may well be read-only.
        if (m_settings.readFlag(SettingKeys::kShowClock))
            showClock(false);
    } catch (const SettingsError& error) {
        m_messageBox.showError(error.message());
    }
    m_updateCheck.start();

    m_notices = new NoticeListener(this);
    connect(m_notices, &NoticeListener::noticeReceived, this, &AgentWindow::handleNotice);

    try {
        m_table =
            std::make_unique<PlanTable>(QDir(m_dataFolder).filePath(DataLocation::kTableFileName));
        m_scheduler = std::make_unique<PlanScheduler>(*m_table, m_settings, m_clock, actions);
        const auto* holidays = new LiveHolidayCalendar(m_programFolder, m_dataFolder, this);
        m_scheduler->setHolidayCalendar(&holidays->calendar());
        // Which 工作日 rows can fall due today follows the calendar.
        connect(holidays, &LiveHolidayCalendar::reloaded, m_scheduler.get(), &PlanScheduler::replan);
        const auto report = [this](const QString& message) { m_messageBox.showError(message); };
        connect(m_scheduler.get(), &PlanScheduler::scanFailed, this, report);
        connect(m_scheduler.get(), &PlanScheduler::planRefused, this, report);
        connect(m_scheduler.get(), &PlanScheduler::soundAhead, this, &AgentWindow::soundAhead);
        m_missedWatch = new MissedPlanWatch(*m_table, *m_scheduler, m_dataFolder, this);
        connect(m_missedWatch, &MissedPlanWatch::missed, this, &AgentWindow::showMissedPlans);
        connect(m_missedWatch, &MissedPlanWatch::rowsDeleted, this, [] { broadcastNotice(Notice::Refresh); });
        connect(m_missedWatch, &MissedPlanWatch::failed, this, report);
        m_missedWatch->start();
        auto* sleep = new SleepWatch(this);
        connect(sleep, &SleepWatch::aboutToSleep, m_missedWatch, &MissedPlanWatch::save);
        // The wake-up planned before the sleep may lie far behind: examine now.
        connect(sleep, &SleepWatch::resumed, m_scheduler.get(), &PlanScheduler::tick);
        m_tableFile = new WatchedFile(m_table->filePath(), this);
        connect(m_tableFile, &WatchedFile::changed, this, &AgentWindow::tableChangedOutside);
        // The work days may be changed by hand, or their notice lost.
        m_settingsFile = new WatchedFile(m_settings.path(), this);
        connect(m_settingsFile, &WatchedFile::changed, m_scheduler.get(), &PlanScheduler::replan);
        m_zoneFile = new WatchedFile(kLocalZoneFile, this);
        connect(m_zoneFile, &WatchedFile::changed, this, &AgentWindow::timeZoneChanged);
    } catch (const PlanTableError&) {
        m_scheduler.reset();
        m_table.reset();
        m_messageBox.showError(QStringLiteral("无法打开数据库！"));
        return false;
    }
    return true;
}

void AgentWindow::tellWhatCannotWork(bool iconCanShow, bool hotKeysCanWork)
{
    // Marks the lack as told; false when it was told before. Where the mark cannot be
    // written, it is told again at the next start.
    const auto firstTime = [this](const QString& markName) {
        QFile mark(QDir(m_dataFolder).filePath(markName));
        if (mark.exists())
            return false;
        mark.open(QIODevice::WriteOnly);
        mark.close();
        return true;
    };
    const bool tellTray = !iconCanShow && firstTime(kNoTrayMarkName);
    const bool tellHotKeys = !hotKeysCanWork && firstTime(kNoHotKeysMarkName);
    if (!tellTray && !tellHotKeys)
        return;

    m_messageBox.showInformation(DesktopLacks::message(
        {tellTray, tellHotKeys, iconCanShow}, qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
}

void AgentWindow::readSettings()
{
    try {
        m_announceMode = m_settings.readText(SettingKeys::kAnnounceMode);
        m_ringInterval = m_settings.readNumber(SettingKeys::kRingInterval);
        m_announcePeriod = m_settings.readNumber(SettingKeys::kAnnouncePeriod);
    } catch (const SettingsError& error) {
        // The values read before stay; the plans run on.
        m_messageBox.showError(error.message());
    }
    m_tray.announce->setChecked(m_announceMode != TimeAnnouncer::kModeOff);
    applyAnnouncement();
}

void AgentWindow::attachAnnouncer(TimeAnnouncer& announcer)
{
    m_announcer = &announcer;
    connect(this, &AgentWindow::speakRequested, &announcer, &TimeAnnouncer::speakTime);
    applyAnnouncement();
}

void AgentWindow::applyAnnouncement()
{
    if (m_announcer)
        m_announcer->applySettings(m_announceMode, m_announcePeriod);
}

void AgentWindow::registerHotKeys()
{
    try {
        m_hotKeys.registerKeys(m_settings.readNumber(SettingKeys::kHideHotKey),
                               m_settings.readNumber(SettingKeys::kSpeakHotKey));
    } catch (const SettingsError& error) {
        m_messageBox.showError(error.message());
    }
}

QString AgentWindow::configProgramPath() const
{
    return QDir(m_programFolder).filePath(kConfigExecutable);
}

void AgentWindow::N1Click()
{
    // An open configuration window is left as it is, not brought to the front.
    if (configProgramRunning())
        return;
    const int result = FileOpener::open(configProgramPath());
    if (!FileOpener::succeeded(result))
        m_messageBox.showWarning(FileOpener::kFailureCaption, FileOpener::failureText(result));
}

void AgentWindow::N2Click()
{
    // The item has toggled already: ticked now means it was off.
    const bool on = m_tray.announce->isChecked();
    m_settings.writeText(SettingKeys::kAnnounceMode, on ? QStringLiteral("1") : QStringLiteral("4"));
    // Period 4 matches no time: the announcement timer runs on, says nothing and arms no alarm.
    m_announcePeriod = on ? 1 : 4;
    if (m_announcer)
        m_announcer->setPeriod(m_announcePeriod);
}

void AgentWindow::N3Click()
{
    QString text = QStringLiteral("软件将在后台运行，您可以随时可以呼出软件。");
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp))
        text += QStringLiteral("\n\n后台运行的热键没有注册成功（可能已被其他程序占用，或此桌面不提供全局热键），"
                               "再次启动“悦时电脑闹钟”即可重新显示托盘图标。");
    m_messageBox.showInformation(text);
    m_tray.icon().hide();
    closeConfigProgram(true);
}

void AgentWindow::N8Click()
{
    if (m_messageBox.askYesNo(QStringLiteral("退出悦时电脑闹钟，您设置的计划将无法执行，确定要退出吗?")) !=
        QMessageBox::Yes)
        return;
    closeConfigProgram(false);
    endAgent();
}

void AgentWindow::endAgent()
{
    if (m_missedWatch)
        m_missedWatch->save();
    // Listed missed plans count as seen: their one-off rows go, as when the list is closed.
    if (m_missedWindow && m_missedWindow->isVisible())
        m_missedWindow->close();
    if (m_scheduler)
        m_scheduler->stop();
    emit quitRequested();
    // Not quit(): that asks every window to close first and gives up when one refuses.
    QCoreApplication::exit(0);
}

void AgentWindow::WMHotKey(GlobalHotKeys::Id id)
{
    if (id == GlobalHotKeys::Id::HideOrCallUp) {
        if (m_tray.icon().isVisible()) {
            // Names Ctrl+F3 whatever the key is.
            m_messageBox.showInformation(QStringLiteral("软件将在后台运行，您可以随时按ctrl+F3呼出软件。"));
            m_tray.icon().hide();
            closeConfigProgram(true);
        } else {
            FileOpener::open(configProgramPath()); // a failure passes silently here
            m_tray.icon().show();
        }
    }
    if (id == GlobalHotKeys::Id::SpeakTime)
        emit speakRequested();
}

void AgentWindow::callUpIcon()
{
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp))
        m_tray.icon().show();
}

QStringList AgentWindow::unregisteredHotKeys() const
{
    QStringList keys;
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp))
        keys << SettingKeys::kHideHotKey.key;
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::SpeakTime))
        keys << SettingKeys::kSpeakHotKey.key;
    return keys;
}

void AgentWindow::handleNotice(Notice notice)
{
    if (!m_scheduler)
        return;
    try {
        react(notice);
    } catch (const PlanTableError& error) {
        // The table went missing or broken while running: say so, and keep the plans' timers.
        m_messageBox.showError(error.message());
    }
}

void AgentWindow::react(Notice notice)
{
    // Every reaction is safe to repeat: a notice may arrive more than once.
    switch (notice) {
    case Notice::Settings:
        readSettings();
        registerHotKeys();
        // The work days may have changed.
        m_scheduler->replan();
        return;
    case Notice::NewReminder:
        planNewRow(PlanKind::Reminder);
        return;
    case Notice::NewLaunch:
        planNewRow(PlanKind::Launch);
        return;
    case Notice::NewShutdown:
        planNewRow(PlanKind::Shutdown);
        return;
    case Notice::NewCountdown:
        planNewRow(PlanKind::Countdown);
        return;
    case Notice::Refresh:
        m_table->reopen();
        m_scheduler->armPlanTimers();
        return;
    case Notice::HotKeysAnswered:
        return; // its own
    }
}

void AgentWindow::planNewRow(PlanKind kind)
{
    // The notice names one kind, but the change it comes with may hold rows of others (another
    // program wrote them in the same transaction, or their notice was lost). Opening the table
    // again takes that change as seen, so the file's watch would not report it: every kind is
    // planned again here.
    const bool changed = m_table->changedElsewhere();
    m_table->reopen();
    if (changed)
        m_scheduler->armPlanTimers();
    m_scheduler->arm(kind);
}

void AgentWindow::remindLater(int minutes, const QString& musicPath, const QString& text)
{
    if (!m_scheduler)
        return;
    try {
        // Replaced or changed a moment ago, before the watcher said so: the row goes into the
        // file that is there now, and what came with it is planned too.
        if (m_table->changedElsewhere())
            m_scheduler->armPlanTimers();
        m_table->append(snoozedReminder(m_clock.now(), minutes, musicPath, text));
    } catch (const PlanTableError& error) {
        // The window is closed already: say that this reminder will not come back.
        m_messageBox.showError(QStringLiteral("无法保存稍后提醒，%1 分钟后不会再次提醒。\n%2")
                                   .arg(QString::number(minutes), error.message()));
        return;
    }
    m_scheduler->arm(PlanKind::Reminder);
    // The configuration program lists it at once; the agent hears its own notice too, which
    // only plans again what is planned already.
    broadcastNotice(Notice::Refresh);
}

void AgentWindow::tableChangedOutside()
{
    if (!m_scheduler)
        return;
    try {
        // The agent's own deletions change the file too; they need no new plan.
        if (m_table->changedElsewhere())
            m_scheduler->armPlanTimers();
    } catch (const PlanTableError& error) {
        m_messageBox.showError(error.message());
    }
}

void AgentWindow::timeZoneChanged()
{
    if (m_scheduler)
        m_scheduler->tick();
    if (m_announcer)
        m_announcer->replan();
    if (m_desktopClock)
        m_desktopClock->face().timeZoneChanged();
}

void AgentWindow::showMissedPlans(const QList<MissedPlan>& plans)
{
    if (!m_missedWindow) {
        m_missedWindow = std::make_unique<MissedPlansWindow>();
        connect(m_missedWindow.get(), &MissedPlansWindow::acknowledged, m_missedWatch,
                &MissedPlanWatch::acknowledge);
    }
    m_missedWindow->addPlans(plans);
}

void AgentWindow::N13Click()
{
    if (m_desktopClock)
        hideClock();
    else
        showClock(true);
}

void AgentWindow::showClock(bool remember)
{
    m_desktopClock = new DesktopClock(m_clock, m_settings, this);
    connect(m_desktopClock, &DesktopClock::hideRequested, this, &AgentWindow::hideClock);
    m_desktopClock->showAtStoredPosition();
    m_tray.clock->setText(TrayMenu::kHideClock);
    if (remember)
        m_settings.writeFlag(SettingKeys::kShowClock, true);
}

void AgentWindow::hideClock()
{
    if (m_desktopClock) {
        m_desktopClock->hide();
        // Later: this may run inside the clock's own menu. A new one reads the position afresh.
        m_desktopClock->deleteLater();
        m_desktopClock = nullptr;
    }
    m_tray.clock->setText(TrayMenu::kShowClock);
    m_settings.writeFlag(SettingKeys::kShowClock, false);
}

void AgentWindow::N12Click()
{
    if (!m_timeSyncWindow) {
        m_timeSyncWindow = new TimeSyncWindow(m_clock, m_messageBox, std::make_unique<TimedatedTimeSetter>(), this);
        keepUntilClosed(*m_timeSyncWindow);
    }
    showModeless(*m_timeSyncWindow);
}

void AgentWindow::keepUntilClosed(QDialog& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    // A dialog ended by its buttons is only hidden.
    connect(&window, &QDialog::finished, &window, &QObject::deleteLater);
}

void AgentWindow::showModeless(QWidget& window)
{
    // Not modal: a reminder that rings meanwhile keeps its buttons and keys.
    window.show();
    WindowPlacement::keepClear(window, false);
    window.raise();
    window.activateWindow();
}

void AgentWindow::openInFolder(const QString& fileName)
{
    const int result = FileOpener::open(QDir(m_programFolder).filePath(fileName));
    if (!FileOpener::succeeded(result))
        m_messageBox.showWarning(FileOpener::kFailureCaption, FileOpener::failureText(result));
}

void AgentWindow::N11Click()
{
    const QString path = QDir(m_programFolder).filePath(HelpWindow::kFileName);
    const std::optional<QString> text = HelpWindow::readText(path);
    if (!text) {
        m_messageBox.showWarning(
            HelpWindow::kTitle,
            QStringLiteral("找不到帮助文档，或无法读取：\n%1\n请重新安装悦时电脑闹钟。").arg(path));
        return;
    }
    if (!m_helpWindow) {
        m_helpWindow = new HelpWindow(this);
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_helpWindow->showText(*text);
}

void AgentWindow::openMakerPage(const QString& path)
{
    const QUrl page = ServerPages::address(m_settings, path);
    if (!page.isValid()) {
        m_messageBox.showInformation(QStringLiteral("没有设置官方网站的地址（config.ini 中 [config] 的 PageServer）。"));
        return;
    }
    FileOpener::openAddress(page);
}

void AgentWindow::N4Click()
{
    openMakerPage(QStringLiteral("/"));
}

void AgentWindow::N6Click()
{
    openMakerPage(ServerPages::kFeedback);
}

void AgentWindow::N10Click()
{
    openInFolder(QFileInfo(m_updateCheck.updaterPath()).fileName());
}

void AgentWindow::N7Click()
{
    if (!m_aboutWindow) {
        m_aboutWindow = new AboutWindow(m_settings.readText(SettingKeys::kPageServer).trimmed(), this);
        keepUntilClosed(*m_aboutWindow);
        connect(m_aboutWindow, &AboutWindow::makerPageRequested, this,
                [this] { openMakerPage(QStringLiteral("/tan/yueshi.html")); });
    }
    showModeless(*m_aboutWindow);
}
