/*
 * Runs the agent's hidden main window. The constructor wires the tray actions and the hot keys to
 * their handlers. start checks the data folder, reads settings, registers the keys, shows the icon
 * and builds the AgentCore; watchForCore then feeds file, zone and sleep changes to the core.
 * Until start succeeds m_core is null, and the handlers that reach the core check for that.
 * applyAnnouncement runs from both readSettings and attachAnnouncer, so the announcer gets the
 * settings whichever of the two comes last.
 */
#include "agent_window.h"

#include "about_window.h"
#include "agent_core.h"
#include "clock.h"
#include "data_location.h"
#include "desktop_clock.h"
#include "desktop_lacks.h"
#include "file_opener.h"
#include "help_window.h"
#include "missed_plans_window.h"
#include "server_pages.h"
#include "time_announcer.h"
#include "plan_table.h"
#include "settings_keys.h"
#include "sleep_waker.h"
#include "sleep_watch.h"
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

// m_updateCheck is declared after m_settings, so the settings it is handed are already built;
// reordering those members would hand it an unconstructed object.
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
    // A press arrives with the key's id; WMHotKey decides what it does.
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
    // A non-empty text means the data folder cannot be written. It is checked first, so on such a
    // folder nothing else is started and no core exists.
    if (const QString problem = DataLocation::writeProblem(m_dataFolder); !problem.isEmpty()) {
        m_messageBox.showError(problem);
        return false;
    }
    readSettings();
    registerHotKeys();
    m_tray.icon().show();
    // A settings error here is shown and start goes on without the clock.
    try {
        // Only read: a start writes nothing to config.ini, which may well be read-only.
        if (m_settings.readFlag(SettingKeys::kShowClock))
            showClock(false);
    } catch (const SettingsError& error) {
        m_messageBox.showError(error.message());
    }
    m_updateCheck.start();

    // The core is parented to this window and dies with it; a failed open below deletes it at
    // once.
    m_core = new AgentCore(m_programFolder, m_dataFolder, m_settings, m_clock, {}, this);
    m_core->setSleepWaker(std::make_unique<SystemSleepWaker>());
    connect(m_core, &AgentCore::wokeForPlan, this, &AgentWindow::wokeForPlan);
    connect(m_core, &AgentCore::problem, this, [this](const QString& message) { m_messageBox.showError(message); });
    connect(m_core, &AgentCore::soundAhead, this, &AgentWindow::soundAhead);
    connect(m_core, &AgentCore::missed, this, &AgentWindow::showMissedPlans);
    connect(m_core, &AgentCore::nextPlanChanged, &m_tray, &TrayMenu::setNextPlan);
    // The configuration program lists it at once; the agent hears its own notice too, which
    // only plans again what is planned already.
    connect(m_core, &AgentCore::tableChangedHere, this, [] { broadcastNotice(Notice::Refresh); });
    // Notices that arrive before the core exists, or after a failed open, are dropped by
    // handleNotice's null check.
    auto* notices = new NoticeListener(this);
    connect(notices, &NoticeListener::noticeReceived, this, &AgentWindow::handleNotice);
    try {
        m_core->start(actions);
    } catch (const PlanTableError&) {
        // std::exchange deletes the core and leaves m_core null in one step, so scheduler(),
        // handleNotice and the other core users see no core after a failed open.
        delete std::exchange(m_core, nullptr);
        m_messageBox.showError(QStringLiteral("无法打开数据库！"));
        return false;
    }
    // Only after a successful start: the watchers connect to m_core and read its table's path.
    watchForCore();
    return true;
}

void AgentWindow::watchForCore()
{
    auto* sleep = new SleepWatch(this);
    connect(sleep, &SleepWatch::aboutToSleep, m_core, &AgentCore::aboutToSleep);
    connect(sleep, &SleepWatch::resumed, m_core, &AgentCore::resumed);
    // Someone changed data.tdb without a notice (a notice lost, sqlite3, a restored backup).
    auto* tableFile = new WatchedFile(m_core->table()->filePath(), this);
    connect(tableFile, &WatchedFile::changed, m_core, &AgentCore::tableFileChanged);
    // The work days may be changed by hand, or their notice lost.
    auto* settingsFile = new WatchedFile(m_settings.path(), this);
    connect(settingsFile, &WatchedFile::changed, m_core, &AgentCore::settingsFileChanged);
    // The core's list of holiday files is read once, here; each path gets its own watcher, all
    // sending the same slot.
    for (const QString& path : m_core->holidayFilePaths()) {
        auto* holidayFile = new WatchedFile(path, this);
        connect(holidayFile, &WatchedFile::changed, m_core, &AgentCore::holidayFilesChanged);
    }
    auto* zoneFile = new WatchedFile(kLocalZoneFile, this);
    connect(zoneFile, &WatchedFile::changed, this, &AgentWindow::timeZoneChanged);
}

PlanScheduler* AgentWindow::scheduler() const
{
    return m_core ? m_core->scheduler() : nullptr;
}

MissedPlanWatch* AgentWindow::missedPlanWatch() const
{
    return m_core ? m_core->missedPlanWatch() : nullptr;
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
    // The && short-circuits, so a feature that works never gets its mark file. If it stops working
    // later, it is still told once. Example: no tray but working hot keys gives tellTray true on a
    // first start, tellHotKeys false, and a message about the tray only.
    const bool tellTray = !iconCanShow && firstTime(kNoTrayMarkName);
    const bool tellHotKeys = !hotKeysCanWork && firstTime(kNoHotKeysMarkName);
    if (!tellTray && !tellHotKeys)
        return;

    m_messageBox.showInformation(DesktopLacks::message(
        {tellTray, tellHotKeys, iconCanShow}, qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
}

// Both lines after the catch run even after a read error, so the tray tick and the announcer
// follow whatever values are held now.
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
    // The item is ticked for any mode other than kModeOff.
    m_tray.announce->setChecked(m_announceMode != TimeAnnouncer::kModeOff);
    applyAnnouncement();
}

// Only a pointer is kept, so the announcer must stay alive as long as this window may reach it.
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

// Both numbers are read before registerKeys; if either read throws, neither key is registered this
// time and the error is shown.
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
    // FileOpener returns a result code, which succeeded judges and failureText turns into the
    // warning.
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

// The message comes first and waits for its answer. Only then is the icon hidden and the
// configuration program closed.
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
    // Any answer but Yes, including closing the box, leaves the agent running.
    if (m_messageBox.askYesNo(QStringLiteral("退出悦时电脑闹钟，您设置的计划将无法执行，确定要退出吗?")) !=
        QMessageBox::Yes)
        return;
    closeConfigProgram(false);
    endAgent();
}

void AgentWindow::endAgent()
{
    // Listed missed plans count as seen: their one-off rows go, as when the list is closed.
    if (m_missedWindow && m_missedWindow->isVisible())
        m_missedWindow->close();
    if (m_core)
        m_core->end();
    // Emitted while the event loop still runs, so receivers can act before exit returns the loops.
    emit quitRequested();
    // Not quit(): that asks every window to close first and gives up when one refuses.
    QCoreApplication::exit(0);
}

void AgentWindow::WMHotKey(GlobalHotKeys::Id id)
{
    // The hide/show key toggles on the icon. A visible icon is hidden and the configuration
    // program closed; a hidden one is shown again, and the configuration program is opened.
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
    // With the hide/show key registered the key can bring the icon back, so it is left as it is.
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp))
        m_tray.icon().show();
}

QStringList AgentWindow::unregisteredHotKeys() const
{
    QStringList keys;
    // Hide key first, then speak key; an empty list means both are registered.
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp))
        keys << SettingKeys::kHideHotKey.key;
    if (!m_hotKeys.isRegistered(GlobalHotKeys::Id::SpeakTime))
        keys << SettingKeys::kSpeakHotKey.key;
    return keys;
}

void AgentWindow::handleNotice(Notice notice)
{
    if (!m_core)
        return;
    // The window rereads its own settings and keys before the core sees the same notice.
    if (notice == Notice::Settings) {
        readSettings();
        registerHotKeys();
    }
    m_core->handleNotice(notice);
}

void AgentWindow::remindLater(int minutes, const QString& musicPath, const QString& text)
{
    if (m_core)
        m_core->remindLater(minutes, musicPath, text);
}

void AgentWindow::timeZoneChanged()
{
    // Each of the three may be absent, and each is told only if it exists.
    if (m_core)
        m_core->timeZoneChanged();
    if (m_announcer)
        m_announcer->replan();
    if (m_desktopClock)
        m_desktopClock->face().timeZoneChanged();
}

void AgentWindow::showMissedPlans(const QList<MissedPlan>& plans)
{
    // The window is built on the first list and kept, so later lists join the same window. Its
    // acknowledgement is connected only once, at creation.
    if (!m_missedWindow) {
        m_missedWindow = std::make_unique<MissedPlansWindow>();
        connect(m_missedWindow.get(), &MissedPlansWindow::acknowledged, m_core, &AgentCore::acknowledgeMissed);
    }
    m_missedWindow->addPlans(plans);
}

void AgentWindow::N13Click()
{
    // QPointer turns null when the clock is deleted, so the toggle follows whether a clock exists.
    if (m_desktopClock)
        hideClock();
    else
        showClock(true);
}

void AgentWindow::showClock(bool remember)
{
    // A new clock each time: the hidden one was deleted, and this one reads the stored position
    // again.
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
    // The flag is written false even when no clock was shown.
    m_settings.writeFlag(SettingKeys::kShowClock, false);
}

void AgentWindow::N12Click()
{
    // The QPointer turns null once the closed dialog is deleted, so the next click builds a fresh
    // one; an open one is only shown again.
    if (!m_timeSyncWindow) {
        m_timeSyncWindow = new TimeSyncWindow(m_clock, m_messageBox, std::make_unique<TimedatedTimeSetter>(), this);
        keepUntilClosed(*m_timeSyncWindow);
    }
    showModeless(*m_timeSyncWindow);
}

void AgentWindow::keepUntilClosed(QDialog& window)
{
    // Delete-on-close covers a close from the title bar; finished covers the dialog's own buttons.
    window.setAttribute(Qt::WA_DeleteOnClose);
    // A dialog ended by its buttons is only hidden.
    connect(&window, &QDialog::finished, &window, &QObject::deleteLater);
}

void AgentWindow::showModeless(QWidget& window)
{
    // Not modal: a reminder that rings meanwhile keeps its buttons and keys.
    window.show();
    WindowPlacement::keepClear(window, false);
    // raise and activateWindow bring a dialog that is already open to the front.
    window.raise();
    window.activateWindow();
}

void AgentWindow::openInFolder(const QString& fileName)
{
    // The file name is taken as relative to the program folder.
    const int result = FileOpener::open(QDir(m_programFolder).filePath(fileName));
    if (!FileOpener::succeeded(result))
        m_messageBox.showWarning(FileOpener::kFailureCaption, FileOpener::failureText(result));
}

void AgentWindow::N11Click()
{
    const QString path = QDir(m_programFolder).filePath(HelpWindow::kFileName);
    // The file is read at every click, so a help file removed since is reported even while the
    // window is open.
    const std::optional<QString> text = HelpWindow::readText(path);
    if (!text) {
        m_messageBox.showWarning(
            HelpWindow::kTitle,
            QStringLiteral("找不到帮助文档，或无法读取：\n%1\n请重新安装悦时电脑闹钟。").arg(path));
        return;
    }
    if (!m_helpWindow) {
        m_helpWindow = new HelpWindow(this);
        // One help window at a time, deleted when closed; the pointer then turns null and the next
        // click builds another.
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_helpWindow->showText(*text);
}

void AgentWindow::openMakerPage(const QString& path)
{
    const QUrl page = ServerPages::address(m_settings, path);
    // An invalid address, such as one from an empty setting, gets the message; a valid one is
    // opened without checking the result.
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
    // Only the updater's file name is kept and joined to the program folder again.
    openInFolder(QFileInfo(m_updateCheck.updaterPath()).fileName());
}

void AgentWindow::N7Click()
{
    if (!m_aboutWindow) {
        // The page server is read once, when the window is built; a changed setting shows only
        // after the window is closed and reopened.
        m_aboutWindow = new AboutWindow(m_settings.readText(SettingKeys::kPageServer).trimmed(), this);
        keepUntilClosed(*m_aboutWindow);
        connect(m_aboutWindow, &AboutWindow::makerPageRequested, this,
                [this] { openMakerPage(QStringLiteral("/tan/yueshi.html")); });
    }
    showModeless(*m_aboutWindow);
}
