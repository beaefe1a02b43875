// config.ini as a person's editor or another program leaves it: keys read as the programs read
// them, then one value written and read back. Input: the file, then after a NUL byte the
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
    const QString value =
        nul < 0 ? QStringLiteral("C:\\音乐\\闹钟.mp3") : QString::fromUtf8(input.mid(nul + 1));

    const QString path = Fuzz::scratchFile(QStringLiteral("config.ini"));
    Fuzz::writeFile(path, file);
    try {
        // Every kind of read the programs make.
        const SettingsFile settings(path);
        for (const SettingKey* key : kTextKeys)
            settings.readText(*key);
        for (const SettingKey* key : kNumberKeys)
            settings.readNumber(*key);
        settings.readFlag(SettingKeys::kShowClock);
        settings.readDay(SettingKeys::kCheckDate.section, SettingKeys::kCheckDate.key, QDateTime());

        // What is written reads back as it was, and no other key changes.
        const SettingKey& written = SettingKeys::kAlarmText;
        const QByteArray after = IniText::withValue(file, written.section, written.key, value);
        const auto read = IniText::valueOf(after, written.section, written.key);
        Fuzz::check(read == value,
                    QStringLiteral("wrote “%1”, read “%2”").arg(value, read.value_or("(none)")));
        for (const SettingKey* key : kTextKeys) {
            if (key == &written)
                continue;
            const auto was = IniText::valueOf(file, key->section, key->key);
            const auto is = IniText::valueOf(after, key->section, key->key);
            Fuzz::check(was == is,
                        QStringLiteral("%1 changed from “%2” to “%3”")
                            .arg(key->key, was.value_or("(none)"), is.value_or("(none)")));
        }
    } catch (const SettingsError&) {
        Fuzz::fail(QStringLiteral("a readable file was refused"));
    }
    return 0;
}
