/*
 * Handles the programs' own -h/--help and -v/--version before the application object exists. Qt's
 * and the X11 plug-in's options are registered with the parser only so that they are accepted
 * rather than reported as unknown; their values are never read here. An empty result tells the
 * caller to go on starting; a number is the exit code to return.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace CommandLine {

namespace {

// What QGuiApplication, QApplication and the X11 plug-in read from the command line; a
// session manager restarts a program with -session.
const char* const kQtOptionsWithValue[] = {"platform",  "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                           "display",   "name",  "title", "geometry", "style",
                                           "stylesheet", "qmljsdebugger"};
// Qt's options that take no value, registered as flags so that they do not swallow the argument
// after them.
const char* const kQtFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};

void print(FILE* stream, const QString& text)
{
    // Encoded for the terminal's locale, and flushed at once so that the text is out before the
    // caller goes on.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString usage(const QString& program, const QString& summary)
{
    // Only -h and -v are listed; the Qt options are accepted but not shown. `program` fills %1 and
    // `summary` fills %2.
    return QStringLiteral("用法：%1 [选项]\n"
                          "%2\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help     显示本帮助并退出\n"
                          "  -v, --version  显示版本号并退出\n")
        .arg(program, summary);
}

} // namespace

QString version()
{
    return QStringLiteral(YUESHI_VERSION);
}

std::optional<int> handle(int argc, char* argv[], const QString& program, const QString& summary)
{
    // Decoded with the same local 8-bit encoding that print() uses for output.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // -platform and its kind are one option each, not a row of one-letter ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption showVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(showVersion);
    // Each is registered with a value name, so both "-platform xcb" and "-platform=xcb" parse and
    // the value is not taken as a positional argument.
    for (const char* name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : kQtFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    // parse() fails on an unknown option or a missing value. Only the first unknown name is
    // reported; with none, the parser's own text is used, for example for "-display" given last
    // with no value.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString error = unknown.isEmpty() ? parser.errorText()
                                                : QStringLiteral("未知的选项“%1”").arg(unknown.first());
        print(stderr, QStringLiteral("%1：%2\n\n").arg(program, error) + usage(program, summary));
        return 1;
    }
    // Help is checked before version, so "-h -v" prints only the usage.
    if (parser.isSet(help)) {
        print(stdout, usage(program, summary));
        return 0;
    }
    if (parser.isSet(showVersion)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(program, version()));
        return 0;
    }
    // For example "prog -platform xcb file.txt": no own option is set, so the caller goes on.
    return std::nullopt;
}

} // namespace CommandLine
