#pragma once

#include <QList>
#include <QString>

// The rows the agent took up in the last two days (carried out, or refused as stored), each
// written before it is and kept across runs: after a crash, a restart or a clock set back, a row
// is never carried out twice for one local date and time, and what was taken up is never listed
// as missed. One line a row:
// the local date and time it was due, and its ID. Appended to, and cut to the last two days when
// it has grown.
class RingLog
{
public:
    static inline const QString kFileName = QStringLiteral("yueshi_jk.rang");
    static constexpr qint64 kKeptSeconds = 48 * 3600;

    struct Entry
    {
        qint64 wallSecond; // the local date and time read as if it were UTC
        qint64 rowId;
        bool operator==(const Entry&) const = default;
    };

    explicit RingLog(const QString& dataFolder);

    QString filePath() const { return m_filePath; }
    // What was taken up; unreadable lines are passed over. The lines read count towards the
    // next cut.
    QList<Entry> read();
    // False when it could not be written.
    bool append(const Entry& entry);

    // Keeps the entries of the last kKeptSeconds before the moment (and those after it).
    void cut(qint64 newest);

private:

    QString m_filePath;
    int m_appendedSinceCut = 0;
};
