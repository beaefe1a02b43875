#include "file_opener.h"

#include "detached_process.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace FileOpener {

namespace {
// The execute bit alone says little: media formatted for Windows (vfat, NTFS, exFAT) and files
// copied from there carry it on every file. A program is what the kernel can start itself.
bool isProgram(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // a program may be executable without being readable
    const QByteArray start = file.read(4);
    return start == QByteArrayLiteral("\x7f\x45LF") /* \x7fELF */ || start.startsWith("#!");
}
} // namespace

int open(const QString& path)
{
    if (path.isEmpty())
        return FileNotFound;
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? FileNotFound : PathNotFound;

    if (info.isFile() && info.isExecutable() && isProgram(info.absoluteFilePath())) {
        // The program's own folder as working folder, as a file manager starts it.
        if (!DetachedProcess::start(info.absoluteFilePath(), {}, info.absolutePath()))
            return BadFormat;
        return Opened;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? Opened : NoAssociation;
}

bool openAddress(const QUrl& address)
{
    return address.isValid() && QDesktopServices::openUrl(address);
}

QString failureText(int result)
{
    switch (result) {
    case OutOfMemory:
        return QStringLiteral("内存不足");
    case FileNotFound:
        return QStringLiteral("没有找到文件");
    case PathNotFound:
        return QStringLiteral("执行程序路径出错");
    case BadFormat:
        return QStringLiteral("文件格式不正确");
    default:
        return QStringLiteral("错误：%1在执行程序时。").arg(result);
    }
}

} // namespace FileOpener
