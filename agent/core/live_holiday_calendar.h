#pragma once

#include "holiday_calendar.h"

#include <QObject>

// The shipped holiday table with the user's over it, read at start and again whenever the owner
// says either file changed, so the scheduler asks memory, not the disk, at each match.
class LiveHolidayCalendar : public QObject
{
    Q_OBJECT
  public:
    LiveHolidayCalendar(const QString& programFolder, const QString& dataFolder,
                        QObject* parent = nullptr);

    // Stays the same object when the files are read again.
    const HolidayCalendar& calendar() const { return m_calendar; }
    // The two files it reads, to be watched.
    QStringList filePaths() const;
    void reload();

  signals:
    void reloaded();

  private:
    QString m_programFolder;
    QString m_dataFolder;
    HolidayCalendar m_calendar;
};
