#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The moment up to which the agent has examined the plans, kept in the data folder between runs
// so that a start knows what fell due while no agent ran. One line, the moment in UTC.
class ExaminedMark
{
public:
    static inline const QString kFileName = QStringLiteral("yueshi_jk.state");

    explicit ExaminedMark(const QString& dataFolder);

    QString filePath() const { return m_filePath; }
    // None when no run left one, or it cannot be read.
    std::optional<QDateTime> read() const;
    // Replaces the file whole; false when it could not be written.
    bool write(const QDateTime& moment) const;

private:
    QString m_filePath;
};
