#include "autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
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

// The program argument of Exec=. The value is unescaped as a desktop-entry string first
// (\s \n \t \r \\), then unquoted: inside double quotes a backslash escapes " ` $ and itself.
// So a literal backslash becomes four, a quote, backtick or dollar two backslashes and itself,
// and % is doubled, since %-codes are expanded after unquoting.
static QString execArgument(const QString& path)
{
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString value = QStringLiteral("\"");
    for (QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value + QLatin1Char('"');
}

void write(const QString& agentPath)
{
    const QString path = entryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(kEntryName, execArgument(agentPath));
    const QByteArray bytes = entry.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AutostartError(QStringLiteral("Failed to set data for '%1'").arg(kEntryName).toStdString());
}

void remove()
{
    QFile::remove(entryPath());
}

} // namespace Autostart
