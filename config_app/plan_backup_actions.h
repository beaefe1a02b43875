#pragma once

#include "plan_backup.h"

#include <QFutureWatcher>
#include <QObject>

struct ConfigContext;
class QWidget;

// 备份… and 恢复… of the 设置 page: the file dialogs, the question and the messages around
// PlanBackup, whose work runs off the UI thread. One request at a time; another while one runs
// is ignored.
class PlanBackupActions : public QObject
{
    Q_OBJECT
  public:
    PlanBackupActions(ConfigContext& context, QWidget* dialogParent);

    // Ask for a file, then backupTo() or restoreFrom() it.
    void chooseBackupFile();
    void chooseRestoreFile();

    void backupTo(const QString& path);
    // Checks the file and says what it holds; after 是, replaces the plans, lists them again
    // and tells the agent.
    void restoreFrom(const QString& path);

    bool isBusy() const { return m_busy; }
    // The suggested name of a backup made on DATE.
    static QString suggestedFileName(QDate date);

  signals:
    // A request has ended, whatever its outcome, once its message was shown.
    void finished();

  private:
    void reportBackup();
    void askRestore();
    void reportRestore();
    void end();

    ConfigContext& m_context;
    QWidget* m_dialogParent;
    bool m_busy = false;
    QString m_restorePath;
    QFutureWatcher<PlanBackup::Outcome> m_backup;
    QFutureWatcher<PlanBackup::Contents> m_inspect;
    QFutureWatcher<PlanBackup::Outcome> m_restore;
};
