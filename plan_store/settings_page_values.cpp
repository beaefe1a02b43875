/*
 * Carries config.ini to and from the settings page: read turns each stored text into a choice
 * number, a box state or a hot key number, and write stores them back one key at a time in the
 * page's order. A stored mode or period text that matches no choice reads as 0 and is then not
 * written, so a value the page cannot show outlives a save. Each write is a separate call into
 * SettingsFile.
 */
#include "settings_page_values.h"

#include "holiday_calendar.h"
#include "settings_file.h"
#include "settings_keys.h"

namespace SettingsValues {

namespace {

// "1" … "max" as stored; anything else, spaces included, is 0.
int choiceOf(const QString& text, int max)
{
    // Only the exact decimal text matches, so "02" or "+2" also give 0 rather than 2.
    for (int choice = 1; choice <= max; ++choice) {
        if (text == QString::number(choice))
            return choice;
    }
    return 0;
}

} // namespace

const QStringList& workdayNames()
{
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"),
                                   QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    return names;
}

SettingsPageValues read(const SettingsFile& settings)
{
    SettingsPageValues values;
    // Mode runs to 4 and period to 3; with an absent key the mode reads its default "3".
    values.announceMode = choiceOf(settings.readText(SettingKeys::kAnnounceMode), 4);
    values.ringInterval = settings.readText(SettingKeys::kRingInterval);
    values.announcePeriod = choiceOf(settings.readText(SettingKeys::kAnnouncePeriod), 3);
    for (int day = 0; day < 7; ++day) {
        // Only the exact text "1" ticks a box; an absent key reads its default "1", so a fresh
        // file ticks all seven days.
        values.workdays[day] =
            settings.readText(SettingKeys::workday(workdayNames()[day])) == QLatin1String("1");
    }
    values.followHolidays = Workdays::followsCalendar(settings);
    values.wakeFromSleep = settings.readFlag(SettingKeys::kWakeFromSleep);
    values.hideHotKey = settings.readNumber(SettingKeys::kHideHotKey);
    values.speakHotKey = settings.readNumber(SettingKeys::kSpeakHotKey);
    return values;
}

void write(SettingsFile& settings, const SettingsPageValues& values,
           const std::function<void()>& applyAutostart)
{
    // A stored "7" reads as 0, so this skip keeps "7" rather than writing "0" over it.
    if (values.announceMode != 0)
        settings.writeText(SettingKeys::kAnnounceMode, QString::number(values.announceMode));
    if (values.announcePeriod != 0)
        settings.writeText(SettingKeys::kAnnouncePeriod, QString::number(values.announcePeriod));
    // Runs before any Workday key is written: if it throws, mode and period are already saved
    // while the work days, holiday flag, ring interval, wake flag and hot keys keep their old
    // values.
    applyAutostart();
    for (int day = 0; day < 7; ++day) {
        settings.writeText(SettingKeys::workday(workdayNames()[day]),
                           values.workdays[day] ? QStringLiteral("1") : QStringLiteral("0"));
    }
    settings.writeText(SettingKeys::kFollowHolidays,
                       values.followHolidays ? QStringLiteral("1") : QStringLiteral("0"));
    settings.writeText(SettingKeys::kRingInterval, values.ringInterval);
    settings.writeText(SettingKeys::kWakeFromSleep, values.wakeFromSleep ? QStringLiteral("1") : QStringLiteral("0"));
    settings.writeNumber(SettingKeys::kHideHotKey, values.hideHotKey);
    settings.writeNumber(SettingKeys::kSpeakHotKey, values.speakHotKey);
}

} // namespace SettingsValues
