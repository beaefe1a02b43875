#pragma once

#include "holiday_calendar.h"

#include <QObject>

class WatchedFile;

// The shipped holiday table with the user's over it, read at start and again whenever either
// file changes, so the scheduler asks memory, not the disk, at each match.
class LiveHolidayCalendar : public QObject
{
    Q_OBJECT
  public:
    LiveHolidayCalendar(const QString& programFolder, const QString& dataFolder,
                        QObject* parent = nullptr);

    // Stays the same object when the files are read again.
    const HolidayCalendar& calendar() const { return m_calendar; }

  signals:
    void reloaded();

  private:
    void reload();

    QString m_programFolder;
    QString m_dataFolder;
    HolidayCalendar m_calendar;
};
