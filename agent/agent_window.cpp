/*
 * Builds the agent's window over a settings file in the program folder; start() then reads the
 * settings, listens for notices, and opens the plan table from that folder with a scheduler that
 * drives the given actions. Notices reach handleNotice, which does nothing until start() has left
 * a scheduler behind. react() turns each notice into either rereading the settings or reopening
 * the table and arming timers.
 */
#include "agent_window.h"

#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_keys.h"

#include <QDir>

namespace {
const QString kSettingsFileName = QStringLiteral("config.ini");
const QString kTableFileName = QStringLiteral("data.tdb");
} // namespace

AgentWindow::AgentWindow(const QString& programFolder, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_programFolder(programFolder), m_clock(clock),
      m_messageBox(this), m_settings(QDir(programFolder).filePath(kSettingsFileName))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kAgentTitle);
}

AgentWindow::~AgentWindow() = default;

bool AgentWindow::start(PlanActions& actions)
{
    readSettings();

    // Parented to the window, so Qt deletes it with the window. Notices that arrive before the
    // table opens are dropped by handleNotice, because no scheduler exists yet.
    m_notices = new NoticeListener(this);
    connect(m_notices, &NoticeListener::noticeReceived, this, &AgentWindow::handleNotice);

    try {
        m_table = std::make_unique<PlanTable>(QDir(m_programFolder).filePath(kTableFileName));
        m_scheduler = std::make_unique<PlanScheduler>(*m_table, m_settings, m_clock, actions);
        const auto report = [this](const QString& message) { m_messageBox.showError(message); };
        connect(m_scheduler.get(), &PlanScheduler::scanFailed, this, report);
        connect(m_scheduler.get(), &PlanScheduler::planRefused, this, report);
        m_scheduler->armPlanTimers();
    } catch (const PlanTableError&) {
        // The scheduler is reset first, then the table it was built on. With both null, every
        // later notice is ignored.
        m_scheduler.reset();
        m_table.reset();
        m_messageBox.showError(QStringLiteral("无法打开数据库！"));
        return false;
    }
    return true;
}

void AgentWindow::readSettings()
{
    try {
        // The values are read in order, so a failure on the ring interval leaves the new announce
        // mode in place while the ring interval and the period keep their old values.
        m_announceMode = m_settings.readText(SettingKeys::kAnnounceMode);
        m_ringInterval = m_settings.readNumber(SettingKeys::kRingInterval);
        m_announcePeriod = m_settings.readNumber(SettingKeys::kAnnouncePeriod);
    } catch (const SettingsError& error) {
        // The values read before stay; the plans run on.
        m_messageBox.showError(error.message());
    }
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
        return;
    case Notice::NewReminder:
        // The table is reopened before arming so that rows written by the other program are seen.
        m_table->reopen();
        m_scheduler->arm(PlanKind::Reminder);
        return;
    case Notice::NewLaunch:
        m_table->reopen();
        m_scheduler->arm(PlanKind::Launch);
        return;
    case Notice::NewShutdown:
        m_table->reopen();
        m_scheduler->arm(PlanKind::Shutdown);
        return;
    case Notice::NewCountdown:
        m_table->reopen();
        m_scheduler->arm(PlanKind::Countdown);
        return;
    case Notice::Refresh:
        m_table->reopen();
        m_scheduler->armPlanTimers();
        return;
    }
}
