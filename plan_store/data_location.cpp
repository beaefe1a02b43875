/*
 * Decides where the data table and settings live and prepares that folder. isPortable() picks
 * between the program folder and the per-user folder from userFolder(). prepare() creates the user
 * folder and copies the shipped table there once, and dataFolder() chains these steps for the
 * running program. writeProblem() then explains, for a start-up message, why that folder cannot be
 * written.
 */
#include "data_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace DataLocation {

// The folder comes from a macro fixed at build time.
QString packageFolder()
{
    return QStringLiteral(YUESHI_PACKAGE_FOLDER);
}

// Compared twice: canonical paths catch a symlinked or differently written route to the package
// folder, and cleaned absolute paths catch it when a canonical path is empty because the folder
// does not exist.
bool isPortable(const QString& programFolder, const QString& packageFolder)
{
    const QFileInfo folder(programFolder);
    if (!folder.isDir() || !folder.isWritable())
        return false;
    return folder.canonicalFilePath() != QFileInfo(packageFolder).canonicalFilePath() &&
           QDir::cleanPath(folder.absoluteFilePath()) != QDir::cleanPath(packageFolder);
}

// A relative value is ignored; for example, XDG_DATA_HOME=data gives ~/.local/share/yueshi.
QString userFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(QDir::cleanPath(base)).filePath(QStringLiteral("yueshi"));
}

namespace {

// Written under a temporary name and renamed without replacing: both programs start together
// on first use, and neither may see half a table or replace the other's.
void copyShippedTable(const QString& shipped, const QString& target)
{
    QFile source(shipped);
    // Each failure returns quietly. The temporary file is removed when it goes out of scope, so no
    // partial copy is left behind.
    if (!source.open(QIODevice::ReadOnly))
        return;
    QTemporaryFile copy(target + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        return;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError || copy.write(bytes) != bytes.size() ||
        !copy.flush())
        return;
    // QFile::rename refuses an existing target, so a table the other program placed first stays as
    // it is. Only after a successful rename is the file kept.
    if (copy.rename(target))
        copy.setAutoRemove(false);
}

} // namespace

QString prepare(const QString& programFolder, bool portable, const QString& userFolder)
{
    if (portable)
        return programFolder;
    // A failure to create the folder is not checked here; writeProblem() reports it later.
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

// The checks run in order from the folder to the table, and the first failure found is the one
// reported.
QString writeProblem(const QString& dataFolder)
{
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(dataFolder));
    const QFileInfo folder(dataFolder);
    if (!folder.isDir())
        return QStringLiteral("无法创建数据文件夹 %1，计划和设置无法保存。请检查其上级文件夹的权限。").arg(shown);
    // Both the table's journal and config.ini's replacement are written beside them.
    if (!folder.isWritable())
        return QStringLiteral("数据文件夹 %1 不可写入，计划和设置无法保存。请检查该文件夹的权限。").arg(shown);
    const QFileInfo table(QDir(dataFolder).filePath(kTableFileName));
    if (table.exists() && !table.isWritable())
        return QStringLiteral("数据文件夹 %1 中的计划表 %2 是只读的，计划无法保存。请检查该文件的权限。")
            .arg(shown, kTableFileName);
    return {};
}

} // namespace DataLocation
