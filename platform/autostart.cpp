#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Autostart {

QString entryPath()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("autostart/yueshi_jk.desktop"));
}

bool isPresent()
{
    return QFile::exists(entryPath());
}

namespace {

// A desktop-entry string value: \s \n \t \r \\ escapes.
QString stringValue(const QString& text)
{
    QString value;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    // Leading blanks would be taken for the space after "=".
    if (value.startsWith(QLatin1Char(' ')))
        value.replace(0, 1, QStringLiteral("\\s"));
    return value;
}

QString unescapeString(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else
            text += next;
    }
    return text;
}

// The program argument of Exec=. The value is unescaped as a desktop-entry string first, then
// unquoted: inside double quotes a backslash escapes " ` $ and itself. So a literal backslash
// becomes four, a quote, backtick or dollar two backslashes and itself, and % is doubled, since
// %-codes are expanded after unquoting.
QString execArgument(const QString& path)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return stringValue(quoted + QLatin1Char('"'));
}

// The first argument of an unescaped Exec= value, unquoted, with %% made %.
QString firstArgument(const QString& exec)
{
    QString argument;
    qsizetype i = 0;
    while (i < exec.size() && exec[i] == QLatin1Char(' '))
        ++i;
    if (i < exec.size() && exec[i] == QLatin1Char('"')) {
        for (++i; i < exec.size() && exec[i] != QLatin1Char('"'); ++i) {
            if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            argument += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != QLatin1Char(' '); ++i)
            argument += exec[i];
    }
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The value of key in the [Desktop Entry] group, unescaped; empty when absent.
QString entryValue(const QString& key)
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key) {
            qsizetype start = equals + 1;
            while (start < line.size() && line[start].isSpace())
                ++start;
            return unescapeString(line.mid(start));
        }
    }
    return {};
}

// The existing file a program path names, links followed; empty when there is none. A bare
// name is looked up in PATH, as the desktop does.
QString existingProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    const QString path = program.contains(QLatin1Char('/')) ? program
                                                            : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

QString startedProgram()
{
    return firstArgument(entryValue(QStringLiteral("Exec")));
}

bool startsAgent(const QString& agentPath)
{
    const QString started = existingProgram(startedProgram());
    return !started.isEmpty() && started == existingProgram(agentPath);
}

void write(const QString& agentPath)
{
    const QString path = entryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // TryExec: once the folder is moved or the package removed the desktop skips the entry.
    // Path: the agent runs in its own folder, as when the configuration program starts it.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "TryExec=%2\n"
                                         "Exec=%3\n"
                                         "Path=%4\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(kEntryName, stringValue(agentPath), execArgument(agentPath),
                                   stringValue(QFileInfo(agentPath).absolutePath()));
    const QByteArray bytes = entry.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AutostartError(QStringLiteral("Failed to set data for '%1'").arg(kEntryName).toStdString());
}

void removeFor(const QString& agentPath)
{
    if (!isPresent())
        return;
    if (startsAgent(agentPath) || existingProgram(startedProgram()).isEmpty())
        remove();
}

void remove()
{
    QFile::remove(entryPath());
}

} // namespace Autostart
