#include "live_holiday_calendar.h"

#include "watched_file.h"

#include <QDir>

LiveHolidayCalendar::LiveHolidayCalendar(const QString& programFolder, const QString& dataFolder,
                                         QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_dataFolder(dataFolder)
{
    reload();
    for (const QString& path : {QDir(programFolder).filePath(HolidayCalendar::kShippedFileName),
                                QDir(dataFolder).filePath(HolidayCalendar::kUserFileName)}) {
        auto* file = new WatchedFile(path, this);
        connect(file, &WatchedFile::changed, this, &LiveHolidayCalendar::reload);
    }
}

void LiveHolidayCalendar::reload()
{
    m_calendar = HolidayCalendar::load(m_programFolder, m_dataFolder);
    emit reloaded();
}
