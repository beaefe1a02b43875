/*
 * Runs the export and import of plans as .ics files. Export refuses an empty row list or one
 * without any reminder or countdown, asks for a path, and writes the text from
 * PlanCalendar::exportRows through QSaveFile. Import reads the work week and the alarm music from
 * config.ini and parses the file on a background thread through m_import. When the watcher
 * finishes, preview shows CalendarImportDialog and appends the accepted rows to the table. The
 * running future and m_previewing together make up isImporting, which turns away a second import
 * while one is being parsed or previewed.
 */
#include "calendar_transfer.h"

#include "calendar_import_dialog.h"
#include "clock.h"
#include "config_context.h"
#include "settings_keys.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Two filters separated by ";;", in Qt's filter syntax.
const QString kIcsFilter = QStringLiteral("iCalendar 日历文件 (*.ics);;所有文件 (*)");

} // namespace

CalendarTransfer::CalendarTransfer(ConfigContext& context, QWidget* dialogParent)
    : QObject(dialogParent), m_context(context), m_parent(dialogParent)
{
    // finished arrives on this object's thread, so preview and its modal dialog run on the UI
    // thread.
    connect(&m_import, &QFutureWatcher<PlanCalendar::Result>::finished, this,
            &CalendarTransfer::preview);
}

QString CalendarTransfer::askExportPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(
        m_parent, QStringLiteral("导出计划"), QDir(folder).filePath(QStringLiteral("悦时计划.ics")),
        kIcsFilter);
    // A name given without a suffix gets ".ics": "plan" becomes "plan.ics". A name with any
    // suffix, such as "plan.txt", is kept as it is.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ics");
    return path;
}

void CalendarTransfer::exportAll()
{
    QList<PlanRecord> rows;
    try {
        rows = m_context.table->rows();
    } catch (const PlanTableError& error) {
        m_context.messages.error(error.message());
        return;
    }
    exportRows(rows);
}

void CalendarTransfer::exportRows(const QList<PlanRecord>& rows)
{
    if (rows.isEmpty()) {
        m_context.messages.warning(QStringLiteral("没有可导出的计划。"));
        return;
    }
    // Said before the file dialog: nothing of these would be written.
    const bool anyForCalendar = std::any_of(rows.begin(), rows.end(), [](const PlanRecord& row) {
        return row.kind == PlanTexts::kReminder || row.kind == PlanTexts::kCountdown;
    });
    if (!anyForCalendar) {
        m_context.messages.warning(
            QStringLiteral("定时关机和定时打开计划在日历中没有对应的事件，不能导出。"
                           "只有提醒和倒计时可以导出。"));
        return;
    }
    if (const QString path = askExportPath(); !path.isEmpty())
        exportTo(path, rows);
}

bool CalendarTransfer::exportTo(const QString& path, const QList<PlanRecord>& rows)
{
    PlanCalendar::Export exported;
    try {
        const WorkWeek week = WorkWeek::read(
            m_context.settings, m_context.programFolder, m_context.dataFolder);
        exported = PlanCalendar::exportRows(rows, week, m_context.clock.now());
    } catch (const SettingsError& error) {
        m_context.messages.error(error.message());
        return false;
    }
    // No event was produced, so no file is created or replaced.
    if (exported.written == 0) {
        m_context.messages.warning(exported.message());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    // A short write counts as a failure, the same as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(exported.ics) != exported.ics.size() ||
        !file.commit()) {
        m_context.messages.warning(
            QStringLiteral("无法写入“%1”，没有导出任何计划。").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    m_context.messages.information(exported.message());
    return true;
}

void CalendarTransfer::import()
{
    if (isImporting())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getOpenFileName(m_parent, QStringLiteral("导入计划"), folder, kIcsFilter);
    if (!path.isEmpty())
        importFrom(path);
}

void CalendarTransfer::importFrom(const QString& path)
{
    if (isImporting())
        return;
    PlanCalendar::ImportSetup setup;
    try {
        setup.week = WorkWeek::read(m_context.settings, m_context.programFolder,
                                                  m_context.dataFolder);
        setup.music = m_context.settings.readText(SettingKeys::kAlarmMusic);
    } catch (const SettingsError& error) {
        m_context.messages.error(error.message());
        emit importFinished(0);
        return;
    }
    // The moment is taken here on the UI thread, before the background parse begins.
    setup.now = m_context.clock.now();
    // Kept for the dialog's summary, because preview runs only after the parse has finished.
    m_importName = QFileInfo(path).fileName();
    // Parsed off the UI thread: a large or hostile file takes its time there.
    m_import.setFuture(PlanCalendar::readInBackground(path, setup));
}

void CalendarTransfer::preview()
{
    const PlanCalendar::Result result = m_import.result();
    // A non-empty problem means the whole file was refused, so no preview is shown.
    if (!result.problem.isEmpty()) {
        m_context.messages.warning(result.problem);
        emit importFinished(0);
        return;
    }
    // During the modal exec the future is no longer running, so this flag is what keeps
    // isImporting true.
    m_previewing = true;
    CalendarImportDialog dialog(result, m_importName, m_parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_previewing = false;
    if (!accepted || result.rows.isEmpty()) {
        emit importFinished(0);
        return;
    }
    int added = 0;
    try {
        // If appendAll throws, added stays 0: the lists are not reloaded, the agent is not told,
        // and importFinished(0) follows.
        m_context.table->appendAll(result.rows);
        added = int(result.rows.size());
    } catch (const PlanTableError& error) {
        m_context.messages.error(error.message());
    }
    if (added > 0) {
        m_context.reloadPlanLists();
        m_context.tellAgent(Notice::Refresh);
        m_context.messages.information(QStringLiteral("已导入 %1 个计划。").arg(added));
    }
    emit importFinished(added);
}
