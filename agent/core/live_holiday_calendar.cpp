/*
 * Holds the holiday calendar loaded from the program and data folders. It is loaded at
 * construction and again on each reload, which then emits reloaded.
 */
#include "live_holiday_calendar.h"

#include <QDir>

LiveHolidayCalendar::LiveHolidayCalendar(const QString& programFolder, const QString& dataFolder,
                                         QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_dataFolder(dataFolder)
{
    reload();
}

QStringList LiveHolidayCalendar::filePaths() const
{
    return {QDir(m_programFolder).filePath(HolidayCalendar::kShippedFileName),
            QDir(m_dataFolder).filePath(HolidayCalendar::kUserFileName)};
}

void LiveHolidayCalendar::reload()
{
    // Assigned in place, so references taken from calendar() see the new table.
    m_calendar = HolidayCalendar::load(m_programFolder, m_dataFolder);
    emit reloaded();
}
