/*
 * Keeps the rows taken up as text lines in a file in the data folder. append() adds one line per
 * entry, and read() parses the lines back. Once kCutEvery lines have been counted, the next append
 * first rewrites the file down to the entries near that entry's second.
 */
#include "ring_log.h"

#include "wall_seconds.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// Cut once this many lines were appended: a few a day for most people.
constexpr int kCutEvery = 512;
const QString kMomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QByteArray lineOf(const RingLog::Entry& entry)
{
    return WallSeconds::fields(entry.wallSecond).toString(kMomentFormat).toLatin1() + ' ' +
           QByteArray::number(entry.rowId) + '\n';
}
} // namespace

RingLog::RingLog(const QString& dataFolder) : m_filePath(QDir(dataFolder).filePath(kFileName))
{
}

QList<RingLog::Entry> RingLog::read()
{
    m_appendedSinceCut = 0;
    QList<Entry> entries;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        // A line that does not split into exactly two fields is skipped and not counted; a line
        // with two fields counts even when it does not parse.
        const QList<QByteArray> fields = file.readLine(256).trimmed().split(' ');
        if (fields.size() != 2)
            continue;
        const QDateTime moment = QDateTime::fromString(QString::fromLatin1(fields[0]), kMomentFormat);
        bool ok = false;
        const qint64 rowId = fields[1].toLongLong(&ok);
        if (moment.isValid() && ok)
            entries.append({WallSeconds::of(moment), rowId});
        ++m_appendedSinceCut;
    }
    return entries;
}

bool RingLog::append(const Entry& entry)
{
    if (++m_appendedSinceCut >= kCutEvery)
        cut(entry.wallSecond);
    // A process killed right after the write keeps it; no flush to the disk is waited for.
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(lineOf(entry)) > 0;
}

void RingLog::cut(qint64 newest)
{
    QByteArray kept;
    const QList<Entry> entries = read();
    m_appendedSinceCut = 0;
    for (const Entry& entry : entries) {
        // Example: with newest at S, an entry at S minus kKeptSeconds is dropped and one a second
        // later is kept; entries up to kKeptSeconds after S stay, for a clock set back.
        if (entry.wallSecond > newest - kKeptSeconds && entry.wallSecond <= newest + kKeptSeconds)
            kept += lineOf(entry);
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the old lines.
    QSaveFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(kept);
        file.commit();
    }
}
