#include "update_check.h"

#include "clock.h"
#include "file_opener.h"
#include "server_pages.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace {
const QString kServerFile = QStringLiteral("tmp.ini");
const QString kInstalledFile = QStringLiteral("update.ini");
const QString kUpdatePath = QStringLiteral("/soft/Update/update.inf");
const QString kUpdater = QStringLiteral("Update");
constexpr int kDownloadTimeoutMs = 30000;

QDate readDate(const QString& path, const QString& section)
{
    try {
        return SettingsFile(path)
            .readDay(section, QStringLiteral("Date"), QDateTime(UpdateRules::kNoDate, QTime(0, 0)))
            .date();
    } catch (const SettingsError&) {
        return UpdateRules::kNoDate; // unreadable counts as absent
    }
}
} // namespace

namespace UpdateRules {

bool checkIsDue(const QDateTime& now, const QDateTime& lastCheck)
{
    return QDateTime(now.date(), QTime(0, 0)) > lastCheck.addDays(2);
}

QDate installedDate(const QString& folder)
{
    return readDate(QDir(folder).filePath(kInstalledFile), QStringLiteral("yueshi_exe"));
}

QDate newestDate(const QString& folder)
{
    return readDate(QDir(folder).filePath(kServerFile), QStringLiteral("File1"));
}

} // namespace UpdateRules

UpdateCheck::UpdateCheck(SettingsFile& settings, const Clock& clock, const QString& programFolder,
                         const QString& dataFolder, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_programFolder(programFolder),
      m_dataFolder(dataFolder)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::checkIfDue);
}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::start()
{
    m_timer.start();
}

QString UpdateCheck::updaterPath() const
{
    return QDir(m_programFolder).filePath(kUpdater);
}

void UpdateCheck::checkIfDue()
{
    m_timer.stop();
    if (!ServerPages::address(m_settings, kUpdatePath).isValid()) {
        // No maker's server known: nothing to ask, and no check to remember.
        emit finished(false);
        return;
    }
    const QDateTime now = m_clock.now();
    if (!UpdateRules::checkIsDue(now, m_settings.readDay(SettingKeys::kCheckDate.section,
                                                         SettingKeys::kCheckDate.key, now.addDays(-1))))
        return;
    // Before the download: a failed check is not repeated before the third day.
    m_settings.writeDay(SettingKeys::kCheckDate.section, SettingKeys::kCheckDate.key, now);
    checkUpdate();
}

void UpdateCheck::checkUpdate()
{
    const QUrl address = ServerPages::address(m_settings, kUpdatePath);
    if (!address.isValid()) {
        emit finished(false);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    request.setTransferTimeout(kDownloadTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // Qt keeps no more than this of the answer for us, one byte past the limit to see that it
    // is passed; the answer is ended as soon as it is too large, so the agent holds little of it.
    reply->setReadBufferSize(kMaxDownloadBytes + 1);
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        if (reply->bytesAvailable() > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A failed or refused download leaves tmp.ini as an earlier check left it.
        if (reply->error() == QNetworkReply::NoError &&
            reply->bytesAvailable() <= kMaxDownloadBytes) {
            QSaveFile file(QDir(m_dataFolder).filePath(kServerFile));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(reply->readAll());
                file.commit();
            }
        }
        downloaded();
    });
}

void UpdateCheck::downloaded()
{
    const bool newer =
        UpdateRules::newestDate(m_dataFolder) > UpdateRules::installedDate(m_programFolder);
    if (newer)
        FileOpener::open(updaterPath());
    emit finished(newer);
}
