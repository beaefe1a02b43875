// The update check's answer, kept as tmp.ini in the data folder, against the installed
// update.ini.

#include "fuzz_support.h"

#include "update_check.h"

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both folders sit at the same scratch path for every input.
    const QString dataFolder = Fuzz::scratchFile(QStringLiteral("data"));
    const QString programFolder = Fuzz::scratchFile(QStringLiteral("programs"));
    // Static, so the folders and update.ini are made once per process; the comma expression runs
    // writeFile, which returns nothing, and still yields true.
    static const bool folders =
        QDir().mkpath(dataFolder) && QDir().mkpath(programFolder) &&
        (Fuzz::writeFile(QDir(programFolder).filePath(QStringLiteral("update.ini")),
                         "[yueshi_exe]\r\nDate=2026-9-1\r\n"),
         true);
    Q_UNUSED(folders);
    // tmp.ini is overwritten for each input.
    Fuzz::writeFile(QDir(dataFolder).filePath(QStringLiteral("tmp.ini")),
                    Fuzz::bytesOf(data, size));

    const QDate newest = UpdateRules::newestDate(dataFolder);
    // The check requires a valid date whatever tmp.ini holds, including an empty file.
    Fuzz::check(newest.isValid(), QStringLiteral("an answer without a valid date"));
    // This reads only the update.ini written above, so it must give 1 September 2026 for any
    // input.
    Fuzz::check(UpdateRules::installedDate(programFolder) == QDate(2026, 9, 1),
                QStringLiteral("installed date"));
    return 0;
}
