#pragma once

#include "config_message_box.h"
#include "data_location.h"
#include "holiday_calendar.h"
#include "notices.h"
#include "plan_table.h"
#include "settings_file.h"
#include "sleep_waker.h"

#include <QDir>

#include <functional>
#include <memory>

class Clock;
class SoundPlayer;

// What the pages of the main window share: the program's folder, the folder of config.ini and
// the plan table (see DataLocation), its clock, config.ini, the plan table, the message dialog
// and the listen channel.
struct ConfigContext
{
    ConfigContext(const QString& folder, const QString& dataFolder, const Clock& clock, ConfigMessageBox& messages,
                  SoundPlayer& preview)
        : programFolder(folder), dataFolder(dataFolder), clock(clock),
          settings(QDir(dataFolder).filePath(DataLocation::kSettingsFileName), folder), messages(messages), preview(preview)
    {
    }

    // The work days as the plans run by them now: config.ini and both holiday files. None when
    // config.ini cannot be read: then 工作日 rows cannot say when they run.
    std::optional<WorkWeek> workWeek() const
    {
        try {
            return WorkWeek::read(settings, programFolder, dataFolder);
        } catch (const SettingsError&) {
            return std::nullopt;
        }
    }

    // Makes sure the agent runs, then tells it what changed.
    void tellAgent(Notice notice) const
    {
        ensureAgent(programFolder);
        broadcastNotice(notice);
    }

    QString programFolder;
    QString dataFolder;
    const Clock& clock;
    SettingsFile settings;
    ConfigMessageBox& messages;
    SoundPlayer& preview;
    std::unique_ptr<PlanTable> table;
    std::function<void()> reloadPlanLists;
    // Where the real-time clocks are listed; a test gives a folder of its own.
    QString rtcClassFolder = SleepWaking::kRtcClassFolder;
};
