#pragma once

#include "alarm.h"
#include "missed_plans.h"
#include "notices.h"

#include <QObject>

#include <memory>

class Clock;
class LiveHolidayCalendar;
class MissedPlanWatch;
class NextPlanWatch;
class PlanActions;
class PlanScheduler;
class PlanTable;
class PlanWake;
class SettingsFile;
class SleepWaker;

// What the agent decides, without a window: it holds the plan table, the scheduler, the holiday
// calendar and the record of what was examined, and reacts to the notices of the configuration
// program, to changed files, to a new time zone and to the system's sleep. The program connects
// the file watches, the notice listener and the sleep watch to it; a simulation drives it the
// same way with its own clock and alarms.
class AgentCore : public QObject
{
    Q_OBJECT
public:
    // The holiday files are read from both folders; config.ini is the settings file given.
    AgentCore(const QString& programFolder, const QString& dataFolder, const SettingsFile& settings,
              const Clock& clock, AlarmMaker makeAlarm = {}, QObject* parent = nullptr);
    ~AgentCore() override;

    // Before start(): what wakes the suspended computer for a plan while [config] WakeFromSleep
    // is on. Without one, nothing does.
    void setSleepWaker(std::unique_ptr<SleepWaker> waker);

    // Opens the plan table and arms the scans from the moment an earlier run left. Throws
    // PlanTableError when the table cannot be opened.
    void start(PlanActions& actions);
    // Saves the moment examined and fires nothing any more.
    void end();

    void handleNotice(Notice notice);
    // 稍后提醒: a one-off reminder due that many minutes from now; a failure to save it is
    // reported.
    void remindLater(int minutes, const QString& musicPath, const QString& text);

    // What the file watches, the zone watch and the sleep watch report.
    void tableFileChanged();
    void settingsFileChanged();
    void holidayFilesChanged();
    void timeZoneChanged();
    void aboutToSleep();
    void resumed();

    // The user has seen them.
    void acknowledgeMissed(const QList<MissedPlan>& plans);

    // Null before start() and after it failed.
    PlanTable* table() const { return m_table.get(); }
    PlanScheduler* scheduler() const { return m_scheduler.get(); }
    MissedPlanWatch* missedPlanWatch() const { return m_missedWatch; }
    // Null without a sleep waker.
    const PlanWake* planWake() const { return m_planWake.get(); }
    // "下一个计划：明天 8:30 起床", or "没有计划".
    QString nextPlanText() const;
    // The holiday files as the agent reads them: the program watches them.
    QStringList holidayFilePaths() const;

signals:
    // Something went wrong that the user must hear of.
    void problem(const QString& message);
    void missed(const QList<MissedPlan>& plans);
    // A plan with a sound falls due in a few seconds.
    void soundAhead();
    // The table was changed here: the configuration program lists it again.
    void tableChangedHere();
    // The computer woke from a sleep for a plan; the plan was taken up just before.
    void wokeForPlan();
    void nextPlanChanged(const QString& text);

private:
    // A notice of a new row of that kind.
    void planNewRow(PlanKind kind);
    // The plans, work days or zone were changed from outside: the moment examined so far is
    // kept, so that after a crash a row written later is not found due in seconds examined
    // before it was there, and what looks ahead follows.
    void followOutsideChange();
    // The plans, work days, date or zone changed: the wake-up and the next plan follow.
    void lookAhead();

    QString m_programFolder;
    QString m_dataFolder;
    const SettingsFile& m_settings;
    const Clock& m_clock;
    AlarmMaker m_makeAlarm;
    std::unique_ptr<PlanTable> m_table;
    LiveHolidayCalendar* m_holidays = nullptr;
    std::unique_ptr<PlanScheduler> m_scheduler;
    MissedPlanWatch* m_missedWatch = nullptr;
    std::unique_ptr<SleepWaker> m_sleepWaker;
    std::unique_ptr<PlanWake> m_planWake;
    std::unique_ptr<NextPlanWatch> m_nextPlan;
};
