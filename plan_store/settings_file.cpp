/*
 * Reads and writes single keys of an ini file kept in GB18030, or in UTF-8 behind a byte order
 * mark, changing only the line a write touches. IniText splits the bytes into lines, finds the
 * first matching section and key without regard to case, and decodes or encodes quoted values.
 * SettingsFile rereads the file on every lookup; a write takes a lock file, rebuilds the bytes and
 * replaces the file through QSaveFile. Typed readers parse numbers, flags and dates and fall back
 * to a default when a key is absent or its text is bad.
 */
#include "settings_file.h"

#include "settings_keys.h"
#include "time_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

constexpr char kEncoding[] = "GB18030";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// Longer than any write takes; a lock left by a crashed writer is stale after QLockFile's 30 s.
constexpr int kLockWaitMs = 10000;

// Without the codec every text would be mangled: refuse to read or write at all.
void requireEncoding()
{
    // The static is set on the first call, so the codec is checked once per process; later calls
    // only test the stored result.
    static const bool available = QStringDecoder(kEncoding).isValid() && QStringEncoder(kEncoding).isValid();
    if (!available)
        throw SettingsError(QStringLiteral("系统缺少 GB18030 编码，无法读写设置文件。"));
}

// The lines without their ends, and the end to write back: CRLF if the file had any, else LF.
struct IniLines
{
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
};

// A missing file reads as no bytes, so every key falls back to its default and the first write
// creates the file; an existing file that cannot be read throws instead.
QByteArray readBytes(const QString& path)
{
    requireEncoding();
    QFile file(path);
    if (!QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw SettingsReadError(QStringLiteral("无法读取设置文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

IniLines linesOf(const QByteArray& bytes)
{
    requireEncoding();
    QString text;
    // A byte order mark selects UTF-8 and is dropped; anything else is decoded as GB18030.
    if (bytes.startsWith(kUtf8Mark)) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder decode(kEncoding);
        text = decode(bytes);
    }
    IniLines result;
    if (text.contains(QStringLiteral("\r\n")))
        result.lineEnd = QStringLiteral("\r\n");
    // All carriage returns go, lone ones included, so mixed line ends split the same way.
    text.remove(QLatin1Char('\r'));
    result.lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty piece, dropped here so that writing back, which adds a
    // final line end, does not grow a blank line each time.
    if (!result.lines.isEmpty() && result.lines.constLast().isEmpty())
        result.lines.removeLast();
    return result;
}

// The text between a leading [ and the first ], trimmed: [ Main ] gives Main. A line without ] is
// not a section.
std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype end = trimmed.indexOf(QLatin1Char(']'));
    if (end < 0)
        return std::nullopt;
    return trimmed.mid(1, end - 1).trimmed();
}

bool isComment(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the line holding key in section, and the line index where the section ends.
struct Position
{
    qsizetype keyLine = -1;
    qsizetype sectionEnd = -1; // one past the last entry of the section; -1 if no section
};

// Only lines with = count as entries. sectionEnd moves past each one, so a new key goes after the
// last entry and before trailing comments or blanks; in a section with no entries it goes right
// after the header.
Position find(const QStringList& lines, const QString& section, const QString& key)
{
    Position pos;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (inSection)
                return pos; // the first section of that name is the one that counts
            inSection = sameName(*name, section);
            if (inSection)
                pos.sectionEnd = i + 1;
            continue;
        }
        if (!inSection || isComment(lines[i]))
            continue;
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        pos.sectionEnd = i + 1;
        if (sameName(lines[i].left(eq).trimmed(), key)) {
            pos.keyLine = i;
            return pos;
        }
    }
    return pos;
}

// A value that would not survive a plain ini line (a line break, surrounding blanks or quotes)
// is written in double quotes with backslash escapes. Plain values are taken literally, so
// Windows paths with backslashes read back unchanged.
bool needsQuoting(const QString& value)
{
    if (value.isEmpty())
        return false;
    // A value that starts with a quote is quoted too; otherwise decodeValue would take a literal
    // like "x" for a quoted value and strip it.
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
           value.front().isSpace() || value.back().isSpace() ||
           value.front() == QLatin1Char('"');
}

// E.g. a space followed by C:\x is written as " C:\\x", quotes included, and decodeValue turns it
// back.
QString encodeValue(const QString& value)
{
    if (!needsQuoting(value))
        return value;
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString decodeValue(const QString& stored)
{
    // Only a value wrapped in quotes is unescaped; anything else, a lone quote included, comes
    // back as stored.
    if (stored.size() < 2 || !stored.startsWith(QLatin1Char('"')) || !stored.endsWith(QLatin1Char('"')))
        return stored;
    const QString inner = stored.mid(1, stored.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash at the very end is kept as a plain character.
        if (c != QLatin1Char('\\') || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        const QChar next = inner[++i];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\') || next == QLatin1Char('"'))
            out += next;
        else
            out += QString(c) + next; // not an escape of ours: keep as written
    }
    return out;
}

// Decimal, or hexadecimal after 0x, once trimmed: 0x1F gives 31. Text that does not parse, or lies
// outside int such as 3000000000, gives nullopt rather than a wrapped value.
std::optional<int> parseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

// Without a program folder, the settings file's own folder serves as one.
SettingsFile::SettingsFile(const QString& path)
    : m_path(path), m_programFolder(QFileInfo(path).absolutePath())
{
}

SettingsFile::SettingsFile(const QString& path, const QString& programFolder)
    : m_path(path), m_programFolder(QFileInfo(programFolder).absoluteFilePath())
{
}

QString SettingsFile::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

QString SettingsFile::shippedFile(const QString& relativePath) const
{
    return QDir(m_programFolder).filePath(relativePath);
}

QString SettingsFile::shippedInstead(const QString& path) const
{
    const QString dataFolder = QDir::cleanPath(folder());
    if (path.isEmpty() || dataFolder == QDir::cleanPath(m_programFolder))
        return path;
    const QString cleaned = QDir::cleanPath(path);
    // The slash in the prefix keeps a sibling folder whose name merely starts the same from
    // counting as inside.
    if (!cleaned.startsWith(dataFolder + QLatin1Char('/')) || QFileInfo::exists(path))
        return path;
    // A folder keeps the trailing slash it was saved with.
    QString relative = cleaned.mid(dataFolder.size() + 1);
    if (path.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    const QString shipped = shippedFile(relative);
    return QFileInfo::exists(shipped) ? shipped : path;
}

std::optional<QString> IniText::valueOf(const QByteArray& file, const QString& section,
                                        const QString& key)
{
    const IniLines ini = linesOf(file);
    const Position pos = find(ini.lines, section, key);
    if (pos.keyLine < 0)
        return std::nullopt;
    const QString& line = ini.lines[pos.keyLine];
    // The text after the line's first =, trimmed, then unquoted.
    return decodeValue(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
}

// Replaces the key's line, or inserts one at the section end, or appends a new section after a
// blank line. All other lines, comments included, and the line end are kept; the key is written in
// the caller's spelling.
QByteArray IniText::withValue(const QByteArray& file, const QString& section, const QString& key,
                              const QString& value)
{
    IniLines ini = linesOf(file);
    const Position pos = find(ini.lines, section, key);
    const QString entry = key + QLatin1Char('=') + encodeValue(value);
    if (pos.keyLine >= 0) {
        ini.lines[pos.keyLine] = entry;
    } else if (pos.sectionEnd >= 0) {
        ini.lines.insert(pos.sectionEnd, entry);
    } else {
        if (!ini.lines.isEmpty() && !ini.lines.constLast().trimmed().isEmpty())
            ini.lines << QString();
        ini.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    const QString text = ini.lines.join(ini.lineEnd) + ini.lineEnd;
    QStringEncoder encode(kEncoding);
    const QByteArray bytes = encode(text);
    // GB18030 that starts with the bytes of UTF-8's byte order mark (锘 and a character led by
    // BF) would read back as UTF-8, every other value garbled: that text is written as UTF-8.
    if (bytes.startsWith(kUtf8Mark))
        return kUtf8Mark + text.toUtf8();
    return bytes;
}

std::optional<QString> SettingsFile::lookUp(const QString& section, const QString& key) const
{
    return IniText::valueOf(readBytes(m_path), section, key);
}

QString SettingsFile::readText(const QString& section, const QString& key, const QString& fallback) const
{
    return lookUp(section, key).value_or(fallback);
}

void SettingsFile::writeText(const QString& section, const QString& key, const QString& value)
{
    const auto refused = [this] {
        return SettingsWriteError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_path)));
    };
    // The lock covers the read as well as the write, so two writers cannot both start from the old
    // file and lose one change.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        throw refused();

    const QByteArray bytes = IniText::withValue(readBytes(m_path), section, key, value);
    // QSaveFile writes a temporary file and renames it only on commit, so a failed write throws
    // and leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw refused();
}

int SettingsFile::readNumber(const QString& section, const QString& key, int fallback) const
{
    // A missing key and unparsable text both give FALLBACK.
    const auto text = lookUp(section, key);
    if (!text)
        return fallback;
    return parseNumber(*text).value_or(fallback);
}

void SettingsFile::writeNumber(const QString& section, const QString& key, int value)
{
    writeText(section, key, QString::number(value));
}

bool SettingsFile::readFlag(const QString& section, const QString& key, bool fallback) const
{
    // Any non-zero number is true.
    return readNumber(section, key, fallback ? 1 : 0) != 0;
}

void SettingsFile::writeFlag(const QString& section, const QString& key, bool value)
{
    writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDateTime SettingsFile::readDay(const QString& section, const QString& key, const QDateTime& fallback) const
{
    const auto text = lookUp(section, key);
    if (!text)
        return fallback;
    const auto date = TimeTexts::parseDate(*text);
    // The date at midnight; a missing key, or text that parseDate rejects, gives FALLBACK.
    return date ? QDateTime(*date, QTime(0, 0)) : fallback;
}

void SettingsFile::writeDay(const QString& section, const QString& key, const QDateTime& value)
{
    writeText(section, key, TimeTexts::dateText(value.date()));
}

// A default kept in the program folder is a relative path, resolved there.
QString SettingsFile::defaultOf(const SettingKey& key) const
{
    if (!key.defaultInAppFolder)
        return key.defaultValue;
    return shippedFile(key.defaultValue);
}

QString SettingsFile::readText(const SettingKey& key) const
{
    const QString text = readText(key.section, key.key, defaultOf(key));
    // Earlier versions saved the default built on the data folder, where nothing ships.
    return key.defaultInAppFolder ? shippedInstead(text) : text;
}

int SettingsFile::readNumber(const SettingKey& key) const
{
    // A default that is not a number counts as 0.
    return readNumber(key.section, key.key, parseNumber(key.defaultValue).value_or(0));
}

bool SettingsFile::readFlag(const SettingKey& key) const
{
    return readFlag(key.section, key.key, parseNumber(key.defaultValue).value_or(0) != 0);
}

void SettingsFile::writeText(const SettingKey& key, const QString& value)
{
    writeText(key.section, key.key, value);
}

void SettingsFile::writeNumber(const SettingKey& key, int value)
{
    writeNumber(key.section, key.key, value);
}

void SettingsFile::writeFlag(const SettingKey& key, bool value)
{
    writeFlag(key.section, key.key, value);
}
