#pragma once

#include "config_context.h"
#include "config_message_box.h"

#include <QWidget>

class AlarmPage;
class CalendarTransfer;
class Clock;
class CountdownPage;
class HomePage;
class InfoPanels;
class LaunchPage;
class PageControl;
class PlanListMenu;
class PlanBackupActions;
class PlanPage;
class SoundPlayer;
class QLabel;
class QTimer;
class SettingsPage;
class ShutdownPage;
class StatusLinks;
class StopwatchPage;

// The configuration program's main window: it assembles the pages, the side panels and the
// status bar, and rebuilds the plan lists.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // config.ini and data.tdb in dataFolder; the first form keeps them beside the programs.
    MainWindow(const QString& programFolder, const QString& dataFolder, const Clock& clock, SoundPlayer& preview,
               QWidget* parent = nullptr);
    MainWindow(const QString& programFolder, const Clock& clock, SoundPlayer& preview, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Reads config.ini, presets the pages, opens the plan table and lists the plans. False,
    // after the message was shown, when the plan table cannot be opened or listed.
    bool start();
    // The channel of the tab strip's click; without one the strip is silent. Set after
    // start(), it opens the click at once.
    void setGuideSound(SoundPlayer& guide);

    void reloadPlanLists();
    // Rows changed by the agent or anyone else show at once, without a notice.
    void tableChangedOutside();
    // One tick of the status bar.
    void updateStatus();

    ConfigMessageBox& message1() { return m_message1; }
    ConfigContext& context() { return m_context; }
    PageControl* pageControl() const { return m_pages; }
    AlarmPage* alarmPage() const { return m_alarm; }
    ShutdownPage* shutdownPage() const { return m_shutdown; }
    LaunchPage* launchPage() const { return m_launch; }
    CountdownPage* countdownPage() const { return m_countdown; }
    PlanListMenu* popupMenu() const { return m_menu; }
    SettingsPage* settingsPage() const { return m_settings; }
    StopwatchPage* stopwatchPage() const { return m_stopwatch; }
    StatusLinks* statusLinks() const { return m_links; }
    PlanBackupActions* backupActions() const { return m_backupActions; }
    CalendarTransfer* calendarTransfer() const { return m_calendar; }

signals:
    // Once, when the window has settled on the screen: painted as the active window, which a
    // window becomes just after it shows (its colours change then), or a moment after its
    // first paint if it is not made active. The moment for the work it does not need in order
    // to show.
    void settled();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<PlanPage*> planPages() const;
    PlanPage* currentPlanPage() const;
    void openEditor(int kind);
    void onTabStripPressed();
    void openGuideSound();
    void announceSettled();
    void exportSelectedPlan();

    ConfigMessageBox m_message1;
    ConfigContext m_context;
    PageControl* m_pages;
    HomePage* m_home;
    AlarmPage* m_alarm;
    ShutdownPage* m_shutdown;
    LaunchPage* m_launch;
    CountdownPage* m_countdown;
    StopwatchPage* m_stopwatch;
    SettingsPage* m_settings;
    InfoPanels* m_info;
    PlanListMenu* m_menu;
    QLabel* m_status;
    StatusLinks* m_links;
    PlanBackupActions* m_backupActions;
    CalendarTransfer* m_calendar;
    SoundPlayer* m_guide = nullptr;
    QTimer* m_statusTimer;
    // Lists again when a 下次执行 text moves on: at midnight, or when a plan's time has come.
    QTimer* m_nextRunTimer;
    bool m_started = false;
    bool m_painted = false;
    bool m_settled = false;
};
