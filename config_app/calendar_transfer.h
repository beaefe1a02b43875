#pragma once

#include "plan_calendar.h"

#include <QFutureWatcher>
#include <QObject>

class QWidget;
struct ConfigContext;

// 导出… and 导入… of plans as .ics files: the file dialogs, the writing, the preview, and the
// rows added. The entry points with a path take no file dialog.
class CalendarTransfer : public QObject
{
    Q_OBJECT
  public:
    CalendarTransfer(ConfigContext& context, QWidget* dialogParent);

    // Asks where, then exports: every row, or the given ones.
    void exportAll();
    void exportRows(const QList<PlanRecord>& rows);
    // True when the file was written; the message says what was and what not.
    bool exportTo(const QString& path, const QList<PlanRecord>& rows);

    // Asks for a file, then reads it in the background and previews it.
    void import();
    void importFrom(const QString& path);
    bool isImporting() const { return m_import.isRunning() || m_previewing; }

  signals:
    // The import of a file ended: rows were added, or the preview was cancelled, or the file
    // was refused.
    void importFinished(int added);

  private:
    QString askExportPath();
    void preview();

    ConfigContext& m_context;
    QWidget* m_parent;
    QFutureWatcher<PlanCalendar::Result> m_import;
    QString m_importName;
    bool m_previewing = false;
};
