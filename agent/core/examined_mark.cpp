/*
 * Keeps one moment in a file in the data folder, as a line of the key followed by the moment in
 * UTC ISO form. Reading takes the first valid such line; writing replaces the file whole.
 */
#include "examined_mark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
const QByteArray kKey = QByteArrayLiteral("examined=");
}

ExaminedMark::ExaminedMark(const QString& dataFolder)
    : m_filePath(QDir(dataFolder).filePath(kFileName))
{
}

std::optional<QDateTime> ExaminedMark::read() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    while (!file.atEnd()) {
        // Each read takes at most 256 bytes, so a longer line arrives in several pieces, each
        // tested on its own.
        const QByteArray line = file.readLine(256).trimmed();
        if (!line.startsWith(kKey))
            continue;
        const QDateTime moment =
            QDateTime::fromString(QString::fromLatin1(line.mid(kKey.size())), Qt::ISODate);
        // A moment that does not parse is skipped and later lines are tried; the first valid one
        // is returned in local time.
        if (moment.isValid())
            return moment.toLocalTime();
    }
    return std::nullopt;
}

bool ExaminedMark::write(const QDateTime& moment) const
{
    // Written whole or not at all: a power cut while writing keeps the last one.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kKey + moment.toUTC().toString(Qt::ISODate).toLatin1() + '\n');
    return file.commit();
}
