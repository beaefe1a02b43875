#pragma once

#include "agent_message_box.h"
#include "desktop_clock.h"
#include "global_hot_keys.h"
#include "notices.h"
#include "plan_record.h"
#include "settings_file.h"
#include "tray_menu.h"
#include "update_check.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AboutWindow;
class AgentCore;
class Clock;
class QDialog;
class TimeSyncWindow;
class HelpWindow;
class MissedPlanWatch;
class MissedPlansWindow;
struct MissedPlan;
class TimeAnnouncer;
class PlanActions;
class PlanScheduler;

// The agent's hidden main window: it owns the tray icon, the two hot keys and the agent's
// windows, and hands the notices, the watched files and the system's sleep to the AgentCore,
// which holds the plans.
class AgentWindow : public QWidget
{
    Q_OBJECT
public:
    // config.ini and data.tdb in dataFolder; the first form keeps them beside the programs.
    AgentWindow(const QString& programFolder, const QString& dataFolder, const Clock& clock,
                QWidget* parent = nullptr);
    AgentWindow(const QString& programFolder, const Clock& clock, QWidget* parent = nullptr);
    ~AgentWindow() override;

    // Reads the settings, opens the plan table and arms the scans that hand due plans to the
    // actions. False, after the error was shown, when the plan table cannot be opened.
    bool start(PlanActions& actions);

    void handleNotice(Notice notice);
    // 稍后提醒 in the reminder window: a one-off reminder with that music and text, due that
    // many minutes from now, is added, planned and announced as a saved plan is.
    void remindLater(int minutes, const QString& musicPath, const QString& text);
    // Ends the agent whatever windows are open (the reminder window refuses to be closed):
    // nothing fires any more, and the event loops, nested ones included, return.
    void endAgent();
    // The time announcement follows the settings read at start and on 重新设置, the tray item
    // 整点报时, "语音报时" and the second hot key.
    void attachAnnouncer(TimeAnnouncer& announcer);

    AgentMessageBox& messageBox() { return m_messageBox; }
    const SettingsFile& settings() const { return m_settings; }
    PlanScheduler* scheduler() const;
    MissedPlanWatch* missedPlanWatch() const;
    // Open while it lists missed plans.
    MissedPlansWindow* missedPlansWindow() const { return m_missedWindow.get(); }
    QString announceMode() const { return m_announceMode; }
    int ringInterval() const { return m_ringInterval; }
    int announcePeriod() const { return m_announcePeriod; }
    TrayMenu& tray() { return m_tray; }
    GlobalHotKeys& hotKeys() { return m_hotKeys; }

    // The tray menu's items and the hot keys.
    void N1Click();
    void N2Click();
    void N3Click();
    void N8Click();
    void WMHotKey(GlobalHotKeys::Id id);
    // Another start of either program: the icon comes back when the hide/show key cannot
    // bring it back.
    void callUpIcon();
    // The settings keys of the hot keys that are not registered.
    QStringList unregisteredHotKeys() const;
    // What the desktop cannot give the agent, in one message: where it shows no tray icon, how
    // to get one; where it offers no global hot keys, what takes their place. Each is said once
    // for the data folder, marked by a file there (a start writes nothing to config.ini).
    static inline const QString kNoTrayMarkName = QStringLiteral("yueshi_jk.notray");
    static inline const QString kNoHotKeysMarkName = QStringLiteral("yueshi_jk.nohotkeys");
    void tellWhatCannotWork(bool iconCanShow, bool hotKeysCanWork);

    // The desktop clock, the time synchronisation and the help submenu.
    void N13Click();
    void N12Click();
    void N11Click();
    void N4Click();
    void N6Click();
    void N10Click();
    void N7Click();
    DesktopClock* desktopClock() const { return m_desktopClock; }
    UpdateCheck& updateCheck() { return m_updateCheck; }

signals:
    // A plan with a sound falls due in a few seconds.
    void soundAhead();
    // The agent ends: "退出" was confirmed, or the system powers off.
    void quitRequested();
    // "语音报时" or the second hot key.
    void speakRequested();
    // The computer woke from a sleep for a plan, which was taken up just before.
    void wokeForPlan();

private:
    void readSettings();
    void applyAnnouncement();
    void registerHotKeys();
    // Watches the files the plans depend on, the zone and the system's sleep for the core.
    void watchForCore();
    // The system's time zone changed: every moment planned in local time is planned again.
    void timeZoneChanged();
    void showMissedPlans(const QList<MissedPlan>& plans);
    QString configProgramPath() const;
    // remember: write it to config.ini, as the tray item does; a start only reads it.
    void showClock(bool remember);
    void hideClock();
    void openMakerPage(const QString& path);
    void openInFolder(const QString& fileName);
    // The agent's dialogs stay until closed, one of each, and block nothing.
    void keepUntilClosed(QDialog& window);
    void showModeless(QWidget& window);

    QString m_programFolder;
    QString m_dataFolder;
    const Clock& m_clock;
    AgentMessageBox m_messageBox;
    SettingsFile m_settings;
    QString m_announceMode;
    int m_ringInterval = 0;
    int m_announcePeriod = 1;
    AgentCore* m_core = nullptr;
    std::unique_ptr<MissedPlansWindow> m_missedWindow;
    TimeAnnouncer* m_announcer = nullptr;
    TrayMenu m_tray;
    GlobalHotKeys m_hotKeys;
    QPointer<DesktopClock> m_desktopClock;
    QPointer<HelpWindow> m_helpWindow;
    QPointer<TimeSyncWindow> m_timeSyncWindow;
    QPointer<AboutWindow> m_aboutWindow;
    UpdateCheck m_updateCheck;
};
