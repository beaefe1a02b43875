#pragma once

// What every fuzz target shares: one application object, a scratch folder, the input as Qt
// types, and a failed check that libFuzzer keeps as a crash.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

// Qt's files, codecs and sockets want an application object; made once per run. The zone has
// summer time, so that moments in its gaps and folds are reached.
inline void startApplication()
{
    qputenv("TZ", "Europe/Berlin");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Under $TMPDIR, which tools/run-fuzz.sh points outside the source tree.
inline QString scratchFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

inline QString scratchFile(const QString& name)
{
    return QDir(scratchFolder()).filePath(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input's parts, separated by NUL bytes.
inline QList<QByteArray> parts(const uint8_t* data, size_t size)
{
    return bytesOf(data, size).split('\0');
}

// A broken promise of the reader: stops the run with the input kept. Said where the
// sanitizers report, which is libFuzzer's output even when the target's own is closed.
[[noreturn]] inline void fail(const QString& what)
{
    QByteArray line = "CHECK FAILED: ";
    for (const char c : what.toUtf8()) {
        if (c >= 0 && c < ' ')
            line += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            line += c;
    }
    __sanitizer_report_error_summary(line.constData());
    std::abort();
}

inline void check(bool holds, const QString& what)
{
    if (!holds)
        fail(what);
}

} // namespace Fuzz

#define FUZZ_INITIALIZE                                                                            \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                             \
    {                                                                                              \
        Fuzz::startApplication();                                                                  \
        return 0;                                                                                  \
    }
