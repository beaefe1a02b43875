/*
 * Runs backup and restore of the plan table from the UI. A file dialog picks the path, PlanBackup
 * does the copy or check in the background, and three future watchers, wired once in the
 * constructor, return each result to a report or question slot. m_busy is raised on entry and
 * lowered only by end(), which every finishing path calls and which emits finished(). A restore
 * takes two background steps, inspect then restore, with the user's answer between them;
 * m_restorePath holds the path across both.
 */
#include "plan_backup_actions.h"

#include "clock.h"
#include "config_context.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {
const QString kFileFilter = QStringLiteral("悦时电脑闹钟计划备份 (*.tdb);;所有文件 (*)");
}

PlanBackupActions::PlanBackupActions(ConfigContext& context, QWidget* dialogParent)
    : QObject(dialogParent), m_context(context), m_dialogParent(dialogParent)
{
    connect(&m_backup, &QFutureWatcher<PlanBackup::Outcome>::finished, this,
            &PlanBackupActions::reportBackup);
    connect(&m_inspect, &QFutureWatcher<PlanBackup::Contents>::finished, this,
            &PlanBackupActions::askRestore);
    connect(&m_restore, &QFutureWatcher<PlanBackup::Outcome>::finished, this,
            &PlanBackupActions::reportRestore);
}

QString PlanBackupActions::suggestedFileName(QDate date)
{
    return QStringLiteral("悦时计划备份-%1.tdb").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

void PlanBackupActions::chooseBackupFile()
{
    // Also checked before the dialog, so no dialog opens while a request is running.
    if (m_busy)
        return;
    const QString suggested =
        QDir::home().filePath(suggestedFileName(m_context.clock.now().date()));
    const QString path = QFileDialog::getSaveFileName(m_dialogParent, QStringLiteral("备份计划"),
                                                      suggested, kFileFilter);
    if (!path.isEmpty())
        backupTo(path);
}

void PlanBackupActions::chooseRestoreFile()
{
    if (m_busy)
        return;
    const QString path =
        QFileDialog::getOpenFileName(m_dialogParent, QStringLiteral("选择用来恢复计划的备份文件"),
                                     QDir::homePath(), kFileFilter);
    if (!path.isEmpty())
        restoreFrom(path);
}

void PlanBackupActions::backupTo(const QString& path)
{
    // std::exchange raises m_busy and returns its old value, so a call made while a request runs
    // returns at once and leaves the running watcher alone.
    if (std::exchange(m_busy, true))
        return;
    m_backup.setFuture(PlanBackup::backupInBackground(m_context.table->filePath(), path));
}

void PlanBackupActions::reportBackup()
{
    const PlanBackup::Outcome outcome = m_backup.result();
    if (outcome.done)
        m_context.messages.information(outcome.message);
    else
        m_context.messages.error(outcome.message);
    end();
}

void PlanBackupActions::restoreFrom(const QString& path)
{
    if (std::exchange(m_busy, true))
        return;
    // Kept for askRestore(), which names this file in its warning and then restores from it.
    m_restorePath = path;
    m_inspect.setFuture(PlanBackup::inspectInBackground(path));
}

void PlanBackupActions::askRestore()
{
    const PlanBackup::Contents contents = m_inspect.result();
    // An unusable file ends the request here, and the current plans stay untouched.
    if (!contents.usable) {
        m_context.messages.warning(QStringLiteral("不能用 %1 恢复计划，现有计划没有改变。\n%2")
                                       .arg(QFileInfo(m_restorePath).fileName(), contents.problem));
        end();
        return;
    }
    const QString replaced =
        QFileInfo(m_context.table->filePath()).fileName() + PlanBackup::kReplacedSuffix;
    const QString question =
        QStringLiteral("%1\n恢复后，现有的全部计划将被替换，原来的计划保存为 %2。确定恢复吗？")
            .arg(contents.summary(), replaced);
    // If the user declines, the request ends with no restore started.
    if (!m_context.messages.question(question)) {
        end();
        return;
    }
    // The file is checked once more as it is copied: it may have changed since.
    m_restore.setFuture(
        PlanBackup::restoreInBackground(m_restorePath, m_context.table->filePath()));
}

void PlanBackupActions::reportRestore()
{
    const PlanBackup::Outcome outcome = m_restore.result();
    if (outcome.done) {
        // A failed reopen or reload is shown as an error, but the agent is still told and the
        // success message still shown, because the outcome reported the file as replaced.
        try {
            m_context.table->reopen();
            m_context.reloadPlanLists();
        } catch (const PlanTableError& error) {
            m_context.messages.error(error.message());
        }
        m_context.tellAgent(Notice::Refresh);
        m_context.messages.information(outcome.message);
    } else {
        m_context.messages.error(outcome.message);
    }
    end();
}

void PlanBackupActions::end()
{
    m_busy = false;
    emit finished();
}
