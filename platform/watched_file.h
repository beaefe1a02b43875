#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <tuple>

// Tells when a file was changed or replaced by anyone, at no cost while nothing happens: the
// kernel reports changes of the file and of its folder (a file replaced by a rename, a symbolic
// link pointed elsewhere, a journal created and removed around a commit). A burst of reports
// is taken as one once the file has been quiet for a moment, and only a file that now differs
// from what was seen last (its identity, size, time of change or link target) is reported.
class WatchedFile : public QObject
{
    Q_OBJECT
public:
    explicit WatchedFile(const QString& path, QObject* parent = nullptr);

    QString path() const { return m_path; }
    static constexpr int kQuietMs = 100;

signals:
    void changed();

private:
    struct Signature
    {
        QString linkTarget;
        qint64 device = -1;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 changeTimeNs = -1;
        qint64 modifyTimeNs = -1;
        bool operator==(const Signature&) const = default;
    };
    Signature readSignature() const;
    void settle();

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    Signature m_seen;
};
