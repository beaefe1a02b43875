#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The moment up to which the agent has examined the plans, kept in the data folder between runs
// so that a start knows what fell due while no agent ran. The moment in UTC, and the rows already
// carried out in the second after it: written before each is carried out, so that a crash in the
// middle of a second neither carries one out twice nor loses the rest.
class ExaminedMark
{
public:
    static inline const QString kFileName = QStringLiteral("yueshi_jk.state");

    explicit ExaminedMark(const QString& dataFolder);

    QString filePath() const { return m_filePath; }
    // None when no run left one, or it cannot be read.
    std::optional<QDateTime> read() const;
    // The rows carried out in the second after the moment read.
    QList<qint64> readCarried() const;
    // Replaces the file whole; false when it could not be written.
    bool write(const QDateTime& moment, const QList<qint64>& carriedAfter = {}) const;

private:
    QByteArray value(const QByteArray& key) const;

    QString m_filePath;
};
