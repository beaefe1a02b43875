#pragma once

#include "plan_calendar.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// 导入计划: what an .ics file brings before anything is written, the plans that will be added
// and the events that cannot be, each with why; 确定 adds them, 取消 adds nothing.
class CalendarImportDialog : public QDialog
{
    Q_OBJECT
  public:
    CalendarImportDialog(const PlanCalendar::Result& result, const QString& fileName,
                         QWidget* parent = nullptr);

    QListWidget* addedList() const { return m_added; }
    QListWidget* refusedList() const { return m_refused; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

  private:
    QListWidget* m_added;
    QListWidget* m_refused;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
