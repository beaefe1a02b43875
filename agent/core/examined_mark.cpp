#include "examined_mark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
const QByteArray kExaminedKey = QByteArrayLiteral("examined=");
const QByteArray kCarriedKey = QByteArrayLiteral("carried=");
} // namespace

ExaminedMark::ExaminedMark(const QString& dataFolder)
    : m_filePath(QDir(dataFolder).filePath(kFileName))
{
}

QByteArray ExaminedMark::value(const QByteArray& key) const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

std::optional<QDateTime> ExaminedMark::read() const
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(value(kExaminedKey)), Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toLocalTime();
}

QList<qint64> ExaminedMark::readCarried() const
{
    QList<qint64> rows;
    for (const QByteArray& id : value(kCarriedKey).split(',')) {
        bool ok = false;
        const qint64 row = id.toLongLong(&ok);
        if (ok)
            rows << row;
    }
    return rows;
}

bool ExaminedMark::write(const QDateTime& moment, const QList<qint64>& carriedAfter) const
{
    // Written whole or not at all: a power cut while writing keeps the last one.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = kExaminedKey + moment.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    if (!carriedAfter.isEmpty()) {
        QByteArrayList ids;
        for (qint64 id : carriedAfter)
            ids << QByteArray::number(id);
        text += kCarriedKey + ids.join(',') + '\n';
    }
    file.write(text);
    return file.commit();
}
