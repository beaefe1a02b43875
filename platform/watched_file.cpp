/*
 * Each watcher report restarts a single-shot quiet timer; only when it runs out does settle
 * compare a fresh stat signature with the last one seen. The folder is watched as well, so a file
 * that appears, goes or is replaced is noticed.
 */
#include "watched_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

WatchedFile::WatchedFile(const QString& path, QObject* parent)
    : QObject(parent), m_path(path)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &WatchedFile::settle);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_quiet, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_quiet, qOverload<>(&QTimer::start));
    m_watcher.addPath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        m_watcher.addPath(path);
    m_seen = readSignature();
}

WatchedFile::Signature WatchedFile::readSignature() const
{
    Signature signature;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat link {};
    // lstat serves only to find a symbolic link; everything else comes from stat, which follows
    // it, and a path that cannot be stat'ed keeps -1 in every field.
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        signature.linkTarget = QFileInfo(m_path).symLinkTarget();
    struct stat file {};
    if (::stat(name.constData(), &file) != 0)
        return signature;
    signature.device = static_cast<qint64>(file.st_dev);
    signature.inode = static_cast<qint64>(file.st_ino);
    signature.size = static_cast<qint64>(file.st_size);
    signature.changeTimeNs = qint64(file.st_ctim.tv_sec) * 1000000000 + file.st_ctim.tv_nsec;
    signature.modifyTimeNs = qint64(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec;
    return signature;
}

void WatchedFile::settle()
{
    const Signature now = readSignature();
    if (now == m_seen)
        return;
    // A file replaced by a rename, or a link pointed elsewhere: the old watch is on what was
    // there before.
    if (now.inode != m_seen.inode || now.device != m_seen.device || now.linkTarget != m_seen.linkTarget) {
        m_watcher.removePath(m_path);
        // A path that is gone is not watched again; the folder watch notices when it returns.
        if (now.inode != -1)
            m_watcher.addPath(m_path);
    }
    m_seen = now;
    emit changed();
}
