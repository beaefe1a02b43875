#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

class Clock;
class QNetworkAccessManager;
class SettingsFile;

namespace UpdateRules {
// The date an absent or unreadable version date counts as.
inline const QDate kNoDate(1905, 6, 26);
// Today is later than the last check plus two days: a check on day D is followed by the next
// one on D + 3.
bool checkIsDue(const QDateTime& now, const QDateTime& lastCheck);
// The version dates of update.ini (installed) and tmp.ini (the server's), each in `folder`.
QDate installedDate(const QString& folder);
QDate newestDate(const QString& folder);
} // namespace UpdateRules

// Looks for a newer version once per start, 10 s after it: fetches update.inf from the maker's
// server into tmp.ini and starts the updater when its date is later than that of update.ini.
// The download runs while the agent goes on. Nothing depends on the current folder (the
// session starts the agent in $HOME, where tmp.ini may be a file of the user's own): update.ini
// and the updater ship with the programs, tmp.ini is kept in the data folder beside
// config.ini.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 10000;
    // update.inf is a few lines; a larger answer is no such file, and is not kept.
    static constexpr qint64 kMaxDownloadBytes = 16 * 1024;

    UpdateCheck(SettingsFile& settings, const Clock& clock, const QString& programFolder,
                const QString& dataFolder, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Arms the one check of this start.
    void start();
    bool isPending() const { return m_timer.isActive(); }
    // What the timer runs: the date rule, then CheckUpdate.
    void checkIfDue();
    // Fetch, compare, start the updater; without the date rule.
    void checkUpdate();

    QString updaterPath() const;

signals:
    // Each check ends with it, whether or not the updater was started.
    void finished(bool updaterStarted);

private:
    void downloaded();

    SettingsFile& m_settings;
    const Clock& m_clock;
    QString m_programFolder;
    QString m_dataFolder;
    QTimer m_timer;
    QNetworkAccessManager* m_network = nullptr; // made for the first check only
};
