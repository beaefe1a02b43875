#pragma once

#include <QString>
#include <QUrl>

// Opens a file as the desktop's "open" does: a program (an executable ELF file or script) is
// started detached, without a shell, so nothing in its path is ever interpreted; any other file
// goes to the desktop's opener, whatever its execute bit says. The results are those of the
// Windows shell, which the messages are made for.
namespace FileOpener {

enum Result : int {
    OutOfMemory = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    BadFormat = 11,
    NoAssociation = 31,
    Opened = 42, // anything above 32 is success
};

int open(const QString& path);

// A web address, with the desktop's opener. False when nothing took it.
bool openAddress(const QUrl& address);

inline bool succeeded(int result)
{
    return result > 32;
}

// The warning shown for a failed result.
QString failureText(int result);

// Caption of the warning box.
inline const QString kFailureCaption = QStringLiteral("悦时电脑闹钟");

} // namespace FileOpener
