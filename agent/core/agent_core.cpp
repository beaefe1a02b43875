#include "agent_core.h"

#include "clock.h"
#include "data_location.h"
#include "live_holiday_calendar.h"
#include "missed_plan_watch.h"
#include "next_plan_watch.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "plan_wake.h"
#include "sleep_waker.h"
#include "snoozed_reminder.h"

#include <QDir>

AgentCore::AgentCore(const QString& programFolder, const QString& dataFolder, const SettingsFile& settings,
                     const Clock& clock, AlarmMaker makeAlarm, QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_dataFolder(dataFolder), m_settings(settings),
      m_clock(clock), m_makeAlarm(std::move(makeAlarm))
{
}

AgentCore::~AgentCore() = default;

void AgentCore::setSleepWaker(std::unique_ptr<SleepWaker> waker)
{
    m_sleepWaker = std::move(waker);
}

void AgentCore::start(PlanActions& actions)
{
    try {
        m_table = std::make_unique<PlanTable>(QDir(m_dataFolder).filePath(DataLocation::kTableFileName));
        m_scheduler = std::make_unique<PlanScheduler>(*m_table, m_settings, m_clock, actions,
                                                      m_makeAlarm ? m_makeAlarm() : nullptr);
    } catch (const PlanTableError&) {
        m_table.reset();
        throw;
    }
    m_holidays = new LiveHolidayCalendar(m_programFolder, m_dataFolder, this);
    m_scheduler->setHolidayCalendar(&m_holidays->calendar());
    // Which 工作日 rows can fall due today follows the calendar.
    connect(m_holidays, &LiveHolidayCalendar::reloaded, m_scheduler.get(), &PlanScheduler::replan);
    if (m_sleepWaker)
        m_planWake = std::make_unique<PlanWake>(*m_table, m_settings, m_clock, *m_sleepWaker,
                                                [this] { return m_scheduler->workdayTest(); });
    m_nextPlan = std::make_unique<NextPlanWatch>(
        *m_table, m_clock, [this] { return WorkWeek::read(m_settings, m_holidays->calendar()); });
    // Each wake-up of the scheduler, at least hourly and at midnight: a moment looked ahead to
    // came, the date changed.
    connect(m_scheduler.get(), &PlanScheduler::woke, this, [this] {
        const bool stale = m_nextPlan->isStale();
        const bool changed = stale && m_nextPlan->update();
        if (m_planWake)
            m_planWake->updateIfStale(stale ? m_nextPlan->planned() : nullptr);
        if (changed)
            emit nextPlanChanged(m_nextPlan->text());
    });
    connect(m_scheduler.get(), &PlanScheduler::scanFailed, this, &AgentCore::problem);
    connect(m_scheduler.get(), &PlanScheduler::planRefused, this, &AgentCore::problem);
    connect(m_scheduler.get(), &PlanScheduler::soundAhead, this, &AgentCore::soundAhead);
    m_missedWatch = new MissedPlanWatch(*m_table, *m_scheduler, m_dataFolder, this);
    connect(m_missedWatch, &MissedPlanWatch::missed, this, &AgentCore::missed);
    connect(m_missedWatch, &MissedPlanWatch::rowsDeleted, this, &AgentCore::tableChangedHere);
    connect(m_missedWatch, &MissedPlanWatch::failed, this, &AgentCore::problem);
    m_missedWatch->start();
    lookAhead();
}

void AgentCore::end()
{
    if (m_missedWatch)
        m_missedWatch->save();
    if (m_scheduler)
        m_scheduler->stop();
}

QStringList AgentCore::holidayFilePaths() const
{
    return m_holidays ? m_holidays->filePaths() : QStringList();
}

void AgentCore::handleNotice(Notice notice)
{
    if (!m_scheduler)
        return;
    // Every reaction is safe to repeat: a notice may arrive more than once.
    try {
        switch (notice) {
        case Notice::Settings:
            // The work days may have changed.
            m_scheduler->replan();
            break;
        case Notice::NewReminder:
            planNewRow(PlanKind::Reminder);
            break;
        case Notice::NewLaunch:
            planNewRow(PlanKind::Launch);
            break;
        case Notice::NewShutdown:
            planNewRow(PlanKind::Shutdown);
            break;
        case Notice::NewCountdown:
            planNewRow(PlanKind::Countdown);
            break;
        case Notice::Refresh:
            m_table->reopen();
            m_scheduler->armPlanTimers();
            break;
        case Notice::HotKeysAnswered:
            return; // its own
        }
    } catch (const PlanTableError& error) {
        // The table went missing or broken while running: say so, and keep the plans' timers.
        emit problem(error.message());
        return;
    }
    followOutsideChange();
}

void AgentCore::planNewRow(PlanKind kind)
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

void AgentCore::remindLater(int minutes, const QString& musicPath, const QString& text)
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
        emit problem(QStringLiteral("无法保存稍后提醒，%1 分钟后不会再次提醒。\n%2")
                         .arg(QString::number(minutes), error.message()));
        return;
    }
    m_scheduler->arm(PlanKind::Reminder);
    lookAhead();
    emit tableChangedHere();
}

void AgentCore::tableFileChanged()
{
    if (!m_scheduler)
        return;
    try {
        // The agent's own deletions change the file too; they need no new plan.
        if (!m_table->changedElsewhere())
            return;
        m_scheduler->armPlanTimers();
    } catch (const PlanTableError& error) {
        emit problem(error.message());
        return;
    }
    followOutsideChange();
}

void AgentCore::settingsFileChanged()
{
    if (!m_scheduler)
        return;
    // The work days may be changed by hand, or their notice lost.
    m_scheduler->replan();
    // WakeFromSleep may have changed too.
    followOutsideChange();
}

void AgentCore::holidayFilesChanged()
{
    if (!m_holidays)
        return;
    m_holidays->reload();
    followOutsideChange();
}

void AgentCore::timeZoneChanged()
{
    if (!m_scheduler)
        return;
    m_scheduler->tick();
    followOutsideChange();
}

void AgentCore::aboutToSleep()
{
    if (m_missedWatch)
        m_missedWatch->save();
}

void AgentCore::resumed()
{
    if (!m_scheduler)
        return;
    const bool wokeForPlan = m_planWake && m_planWake->wokeForPlan();
    // The wake-up planned before the sleep may lie far behind: examine now.
    m_scheduler->tick();
    lookAhead();
    if (wokeForPlan)
        emit this->wokeForPlan();
}

void AgentCore::acknowledgeMissed(const QList<MissedPlan>& plans)
{
    if (m_missedWatch)
        m_missedWatch->acknowledge(plans);
}

void AgentCore::lookAhead()
{
    if (!m_nextPlan)
        return;
    const bool changed = m_nextPlan->update();
    if (m_planWake)
        m_planWake->update(m_nextPlan->planned());
    if (changed)
        emit nextPlanChanged(m_nextPlan->text());
}

QString AgentCore::nextPlanText() const
{
    return m_nextPlan ? m_nextPlan->text() : NextRun::kNothingPlanned;
}

void AgentCore::followOutsideChange()
{
    if (m_missedWatch)
        m_missedWatch->save();
    lookAhead();
}
