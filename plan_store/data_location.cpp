#include "data_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace DataLocation {

QString packageFolder()
{
    return QStringLiteral(YUESHI_PACKAGE_FOLDER);
}

bool isPortable(const QString& programFolder, const QString& packageFolder)
{
    const QFileInfo folder(programFolder);
    if (!folder.isDir() || !folder.isWritable())
        return false;
    return folder.canonicalFilePath() != QFileInfo(packageFolder).canonicalFilePath() &&
           QDir::cleanPath(folder.absoluteFilePath()) != QDir::cleanPath(packageFolder);
}

QString userFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("yueshi"));
}

namespace {

// Written under a temporary name and renamed without replacing: both programs start together
// on first use, and neither may see half a table or replace the other's.
void copyShippedTable(const QString& shipped, const QString& target)
{
    QFile source(shipped);
    if (!source.open(QIODevice::ReadOnly))
        return;
    QTemporaryFile copy(target + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        return;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError || copy.write(bytes) != bytes.size() ||
        !copy.flush())
        return;
    if (copy.rename(target))
        copy.setAutoRemove(false);
}

} // namespace

QString prepare(const QString& programFolder, bool portable, const QString& userFolder)
{
    if (portable)
        return programFolder;
    QDir().mkpath(userFolder);
    const QString table = QDir(userFolder).filePath(kTableFileName);
    if (!QFileInfo::exists(table))
        copyShippedTable(QDir(programFolder).filePath(kTableFileName), table);
    return userFolder;
}

QString dataFolder(const QString& programFolder)
{
    return prepare(programFolder, isPortable(programFolder), userFolder());
}

} // namespace DataLocation
