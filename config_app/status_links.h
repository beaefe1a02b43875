#pragma once

#include <QWidget>

class QLabel;
class SettingsFile;

// The two links at the right of the status bar: 检查更新 starts the updater beside the
// program, 问题反馈 opens the feedback page in the browser. Failures are not shown.
class StatusLinks : public QWidget
{
    Q_OBJECT
  public:
    StatusLinks(const QString& programFolder, const SettingsFile& settings,
                QWidget* parent = nullptr);

    void checkForUpdates();
    void openFeedback();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* link(const QString& name, const QString& text);

    QString m_programFolder;
    const SettingsFile& m_settings;
    QLabel* m_update;
    QLabel* m_feedback;
};
