#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

struct SettingKey;

class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The file exists but cannot be read. It is never taken as empty: a write after that would
// replace every setting with one key.
class SettingsReadError : public SettingsError
{
public:
    using SettingsError::SettingsError;
};

class SettingsWriteError : public SettingsError
{
public:
    using SettingsError::SettingsError;
};

// The text of an ini file as SettingsFile reads and writes it: GB18030, or UTF-8 after a byte
// order mark; written back in GB18030.
namespace IniText {
// The stored text of the key, even when it is empty; none when the key is absent.
std::optional<QString> valueOf(const QByteArray& file, const QString& section, const QString& key);
// The file with the key set to value, added to its section (the section added) when absent.
QByteArray withValue(const QByteArray& file, const QString& section, const QString& key,
                     const QString& value);
} // namespace IniText

// An ini file in GB18030 (a superset of GBK, byte-identical for every GBK text). Nothing is
// cached: every read goes to the file, and every write replaces the whole file atomically
// before it returns, so the other program reads what was written before a notice. Both
// programs write it: each read-modify-write holds a lock file beside it, so neither loses the
// other's keys. An absent file reads as defaults; one that cannot be read throws.
//
// What ships (the default music, its folder) lies in the programs' folder, which is the file's
// own folder only when the programs run portable: installed, config.ini is the user's.
class SettingsFile
{
public:
    // Portable: the programs' folder is the file's own.
    explicit SettingsFile(const QString& path);
    SettingsFile(const QString& path, const QString& programFolder);

    QString path() const { return m_path; }
    // The folder of the file: the user's data folder, or the programs' folder when portable.
    QString folder() const;
    // Where the files that ship with the programs lie.
    QString programFolder() const { return m_programFolder; }

    // A file that ships, by its path relative to the programs' folder.
    QString shippedFile(const QString& relativePath) const;
    // A path that names something shipped as if it lay in the data folder (the defaults once
    // were made that way), and is not there: the same file in the programs' folder. Any other
    // path is returned as it is.
    QString shippedInstead(const QString& path) const;

    // The stored text when the key is present, even when it is empty.
    QString readText(const QString& section, const QString& key, const QString& fallback) const;
    void writeText(const QString& section, const QString& key, const QString& value);

    // Decimal, or hexadecimal after 0x; the fallback when absent, empty or not a number.
    int readNumber(const QString& section, const QString& key, int fallback) const;
    void writeNumber(const QString& section, const QString& key, int value);

    bool readFlag(const QString& section, const QString& key, bool fallback) const;
    void writeFlag(const QString& section, const QString& key, bool value);

    // A date without time of day; the fallback when absent, empty or unparsable.
    QDateTime readDay(const QString& section, const QString& key, const QDateTime& fallback) const;
    void writeDay(const QString& section, const QString& key, const QDateTime& value);

    // The same, with the section, key and default of the settings table.
    QString readText(const SettingKey& key) const;
    int readNumber(const SettingKey& key) const;
    bool readFlag(const SettingKey& key) const;
    void writeText(const SettingKey& key, const QString& value);
    void writeNumber(const SettingKey& key, int value);
    void writeFlag(const SettingKey& key, bool value);

private:
    std::optional<QString> lookUp(const QString& section, const QString& key) const;
    QString defaultOf(const SettingKey& key) const;

    QString m_path;
    QString m_programFolder;
};
