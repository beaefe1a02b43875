#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class SettingsFile;

// What the settings page shows and saves, without its widgets.
struct SettingsPageValues
{
    // Announcement mode 1 voice and text, 2 voice, 3 text, 4 off; period 1 hourly, 2 half
    // hourly, 3 quarter hourly. 0: a stored value none of the boxes stands for, so none is
    // ticked and saving leaves the key as it is.
    int announceMode = 0;
    int announcePeriod = 0;
    // Stored as typed, not validated.
    QString ringInterval;
    // 星期一 first, 星期日 last.
    std::array<bool, 7> workdays{};
    // The holiday calendar's dates decide before the weekday boxes.
    bool followHolidays = true;
    // A suspended computer is woken for reminders, countdowns and launches.
    bool wakeFromSleep = false;
    int hideHotKey = 0;
    int speakHotKey = 0;

    bool operator==(const SettingsPageValues&) const = default;
};

namespace SettingsValues {

// The Workday keys in the order of the page's boxes.
const QStringList& workdayNames();

SettingsPageValues read(const SettingsFile& settings);

// Writes the values in the page's order; applyAutostart runs between the period and the work
// days. Whatever throws ends the save there, and the keys written before stay written.
void write(SettingsFile& settings, const SettingsPageValues& values,
           const std::function<void()>& applyAutostart);

} // namespace SettingsValues
