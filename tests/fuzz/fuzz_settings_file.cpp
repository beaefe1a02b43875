// config.ini as a person's editor or another program leaves it: every key read as the programs
// read it, then one value written and read back. Input: the file, then after a NUL byte the
// value to write (UTF-8).

#include "fuzz_support.h"

#include "settings_file.h"
#include "settings_keys.h"

FUZZ_INITIALIZE

namespace {

const SettingKey* const kTextKeys[] = {&SettingKeys::kAlarmText, &SettingKeys::kAlarmMusic,
                                       &SettingKeys::kLaunchFile, &SettingKeys::kPageServer,
                                       &SettingKeys::kFollowHolidays};
const SettingKey* const kNumberKeys[] = {&SettingKeys::kAnnounceMode, &SettingKeys::kClockLeft,
                                         &SettingKeys::kHideHotKey, &SettingKeys::kShutdownDelay};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytesOf(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray file = nul < 0 ? input : input.left(nul);
    const QString value = nul < 0 ? QStringLiteral("C:\\音乐\\闹钟.mp3") : QString::fromUtf8(input.mid(nul + 1));

    const QString path = Fuzz::scratchFile(QStringLiteral("config.ini"));
    Fuzz::writeFile(path, file);
    SettingsFile settings(path);
    try {
        QStringList before;
        for (const SettingKey* key : kTextKeys)
            before << settings.readText(*key);
        for (const SettingKey* key : kNumberKeys)
            settings.readNumber(*key);
        settings.readFlag(SettingKeys::kShowClock);
        settings.readDay(SettingKeys::kCheckDate.section, SettingKeys::kCheckDate.key, QDateTime());

        // What is written reads back as it was, and no other key changes.
        const SettingKey& written = SettingKeys::kAlarmText;
        settings.writeText(written, value);
        Fuzz::check(settings.readText(written) == value,
                    QStringLiteral("wrote “%1”, read “%2”").arg(value, settings.readText(written)));
        for (qsizetype i = 0; i < std::size(kTextKeys); ++i) {
            if (kTextKeys[i] == &written)
                continue;
            const QString after = settings.readText(*kTextKeys[i]);
            Fuzz::check(after == before[i], QStringLiteral("%1 changed from “%2” to “%3”")
                                                .arg(kTextKeys[i]->key, before[i], after));
        }
    } catch (const SettingsError&) {
        Fuzz::fail(QStringLiteral("a readable file was refused"));
    }
    return 0;
}
