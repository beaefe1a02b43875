// GLib first: its headers use names that Qt's keywords would replace.
#include <gio/gdesktopappinfo.h>

#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Lets std::unique_ptr drop GObject references with g_object_unref; unique_ptr never calls it on a
// null pointer, so an entry that GLib rejects needs no special case.
struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

// init points XDG_CONFIG_HOME at m_home before each test, so every entry Autostart writes, reads
// or removes lives under m_home/autostart and no test touches the real desktop's autostart folder.
class TestAutostart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // A string of the entry as a desktop reads it: unescaped by GLib's key-file parser.
    static QString entryString(const char* key)
    {
        // The custom deleter frees the key file on each of the three return paths below.
        std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> file(g_key_file_new(), &g_key_file_unref);
        // A file GLib cannot parse yields a marker text instead of failing here, so the caller's
        // QCOMPARE prints it next to the expected value.
        if (!g_key_file_load_from_file(file.get(), Autostart::entryPath().toUtf8().constData(),
                                       G_KEY_FILE_NONE, nullptr))
            return QStringLiteral("<not a key file>");
        gchar* value = g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
        if (!value)
            return QStringLiteral("<%1 does not read as a string>").arg(QLatin1String(key));
        const QString text = QString::fromUtf8(value);
        g_free(value);
        return text;
    }

    // Exec= as a desktop reads it: a key-file string, %% made %, then split into arguments by
    // GLib's shell rules.
    static QStringList execArguments()
    {
        // A byte-wise replace is enough here because the UTF-8 byte for '%' never occurs inside a
        // multibyte character.
        const QByteArray expanded =
            entryString(G_KEY_FILE_DESKTOP_KEY_EXEC).toUtf8().replace("%%", "%");
        gchar** argv = nullptr;
        // Splitting fails on unbalanced quotes or an empty line; argv then stays null and nothing
        // needs freeing.
        if (!g_shell_parse_argv(expanded.constData(), nullptr, &argv, nullptr))
            return {QStringLiteral("<Exec does not split>")};
        QStringList arguments;
        // argv ends with a null entry; the whole vector and its strings are released together by
        // g_strfreev.
        for (gchar** argument = argv; *argument; ++argument)
            arguments << QString::fromUtf8(*argument);
        g_strfreev(argv);
        return arguments;
    }

    // A failing QVERIFY here only returns from this helper: the failure is recorded, but the
    // calling test keeps running until its own next check.
    static void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Exec= and TryExec= need an executable file, so the scripts get the owner's execute bit.
        if (executable)
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    }

private slots:
    void init()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Removing first makes each test start without an entry, whatever the previous test left
        // behind.
        Autostart::remove();
    }

    void writeMakesItPresentAndRemoveUndoesIt()
    {
        QVERIFY(!Autostart::isPresent());
        // A path with a space and Chinese letters: Exec= must quote it, while TryExec= and Path=
        // hold it unquoted, as the checks below show.
        Autostart::write(QStringLiteral("/opt/悦时 闹钟/yueshi_jk"));
        QVERIFY(Autostart::isPresent());
        QCOMPARE(Autostart::entryPath(), m_home.filePath(QStringLiteral("autostart/yueshi_jk.desktop")));

        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/悦时 闹钟/yueshi_jk\"\n")));
        QVERIFY(text.contains(QStringLiteral("\nTryExec=/opt/悦时 闹钟/yueshi_jk\n")));
        QVERIFY(text.contains(QStringLiteral("\nPath=/opt/悦时 闹钟\n")));
        QVERIFY(text.contains(QStringLiteral("\nName=悦时电脑闹钟\n")));

        Autostart::remove();
        QVERIFY(!Autostart::isPresent());
        // A second remove with no entry must neither throw nor fail.
        Autostart::remove(); // absent: nothing happens
    }

    // The entry is read back by a real desktop-entry parser and started: whatever the folder is
    // called, the agent at exactly that path runs.
    void entryStartsTheAgentInAnyFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("spaces and Chinese") << QStringLiteral("悦时 电脑 闹钟");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("two backslashes at the end") << QStringLiteral("tail\\\\");
        QTest::newRow("percent") << QStringLiteral("100% 好");
        QTest::newRow("field code") << QStringLiteral("%f %U %%");
        QTest::newRow("double quotes") << QStringLiteral("say \"hi\"");
        QTest::newRow("single quote") << QStringLiteral("it's");
        QTest::newRow("dollar") << QStringLiteral("$HOME ${PATH}");
        QTest::newRow("backtick") << QStringLiteral("`id` $(id)");
        QTest::newRow("shell words") << QStringLiteral("a;b&c|d<e>f*g?h#i~j(k)");
        QTest::newRow("everything") << QStringLiteral("\\\"`$%'\\n");
        QTest::newRow("tab") << QStringLiteral("a\tb");
        QTest::newRow("line break") << QStringLiteral("two\nlines");
    }

    void entryStartsTheAgentInAnyFolder()
    {
        QFETCH(QString, folder);
        // A fresh folder per data row, so the marker files of one row cannot satisfy the next.
        QTemporaryDir programs;
        QVERIFY(QDir(programs.path()).mkdir(folder));
        const QString agentFolder = programs.filePath(folder);
        const QString agent = QDir(agentFolder).filePath(QStringLiteral("yueshi_jk"));
        const QString marker = programs.filePath(QStringLiteral("started"));
        // The script writes its own path ($0) and its working directory next to the marker, which
        // tells the test both which program ran and which folder Path= gave it.
        writeFile(agent, "#!/bin/sh\npwd > \"$YUESHI_STARTED.cwd\"\nprintf '%s' \"$0\" > \"$YUESHI_STARTED\"\n",
                  true);
        // The launched agent inherits this variable from the test process and learns from it where
        // to write.
        qputenv("YUESHI_STARTED", marker.toUtf8());

        Autostart::write(agent);
        QCOMPARE(execArguments(), QStringList{agent});
        QCOMPARE(entryString(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC), agent);
        QCOMPARE(entryString(G_KEY_FILE_DESKTOP_KEY_PATH), agentFolder);
        QCOMPARE(Autostart::startedProgram(), agent);
        QVERIFY(Autostart::startsAgent(agent));
        if (agent.contains(QLatin1Char('%')))
            QSKIP("GLib looks for the program of Exec= before it expands %%, so it refuses to "
                  "start this entry although its arguments, checked above, are right");
        std::unique_ptr<GDesktopAppInfo, GObjectDeleter> info(
            g_desktop_app_info_new_from_filename(Autostart::entryPath().toUtf8().constData()));
        QVERIFY2(info, "the entry is not a valid desktop entry");
        QCOMPARE(QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info.get()))), Autostart::kEntryName);

        GError* error = nullptr;
        // Launched with no files and no launch context; any GError message becomes the failure
        // text.
        const bool launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error);
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        QVERIFY2(launched, qPrintable(why));
        const auto contents = [](const QString& path) {
            QFile started(path);
            return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()) : QString();
        };
        // The launch returns before the script has run, so the marker is polled until it holds the
        // agent's path.
        QTRY_COMPARE(contents(marker), agent);
        // pwd ends its output with a line break, hence the appended '\n'.
        QCOMPARE(contents(marker + QStringLiteral(".cwd")), agentFolder + QLatin1Char('\n'));
    }

    // Once the program is gone (a portable folder moved or deleted, the package removed) the
    // desktop starts nothing, and the entry is not taken for anyone's.
    void entryOfAGoneProgramIsSkipped()
    {
        QTemporaryDir programs;
        const QString agent = programs.filePath(QStringLiteral("yueshi_jk"));
        // The agent exists only until the entry is written and checked once.
        writeFile(agent, "#!/bin/sh\n", true);
        Autostart::write(agent);
        QVERIFY(Autostart::startsAgent(agent));
        QVERIFY(QFile::remove(agent));
        QVERIFY(!Autostart::startsAgent(agent));
        std::unique_ptr<GDesktopAppInfo, GObjectDeleter> info(
            g_desktop_app_info_new_from_filename(Autostart::entryPath().toUtf8().constData()));
        // With the file gone, the TryExec= check makes GLib reject the entry, so the constructor
        // returns null.
        QVERIFY2(!info, "the desktop would still start the entry");
    }

    // Two copies of the programs share one entry: each takes it for its own only when it starts
    // that copy's agent, and unticking removes only its own entry or one that starts nothing.
    void entryBelongsToTheCopyItStarts_data()
    {
        QTest::addColumn<QString>("entryFor"); // relative to the test folder; empty: no entry
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("removedWhenUnticked");
        QTest::newRow("none") << QString() << false << false;
        QTest::newRow("this copy") << "portable/yueshi_jk" << true << true;
        QTest::newRow("this copy through a link") << "bin/yueshi_jk" << true << true;
        QTest::newRow("this copy, path not clean") << "portable/../portable/./yueshi_jk" << true << true;
        QTest::newRow("the other copy") << "installed/yueshi_jk" << false << false;
        QTest::newRow("a copy that is gone") << "moved away/yueshi_jk" << false << true;
        QTest::newRow("another program of this folder") << "portable/yueshi" << false << false;
    }

    void entryBelongsToTheCopyItStarts()
    {
        QFETCH(QString, entryFor);
        QFETCH(bool, ours);
        QFETCH(bool, removedWhenUnticked);
        QTemporaryDir root;
        const QDir dir(root.path());
        // bin holds only a symbolic link to the portable agent; "moved away" is never created, so
        // its entry names a missing program.
        for (const char* folder : {"portable", "installed", "bin"})
            QVERIFY(dir.mkdir(QLatin1String(folder)));
        const QString agent = dir.filePath(QStringLiteral("portable/yueshi_jk"));
        writeFile(agent, "#!/bin/sh\n", true);
        writeFile(dir.filePath(QStringLiteral("portable/yueshi")), "#!/bin/sh\n", true);
        writeFile(dir.filePath(QStringLiteral("installed/yueshi_jk")), "#!/bin/sh\n", true);
        // The link at bin/yueshi_jk points to portable/yueshi_jk, letting an entry reach this copy
        // by another path.
        QVERIFY(QFile::link(agent, dir.filePath(QStringLiteral("bin/yueshi_jk"))));
        if (!entryFor.isEmpty())
            Autostart::write(dir.filePath(entryFor));

        // startsAgent must resolve links and "." or ".." parts to match this copy, yet not accept
        // a sibling program or the installed copy.
        QCOMPARE(Autostart::startsAgent(agent), ours);
        Autostart::removeFor(agent);
        // Example: the "a copy that is gone" row writes an entry, removeFor deletes it because it
        // starts nothing, so isPresent is expected false; for "the other copy" it stays and
        // isPresent is true.
        QCOMPARE(Autostart::isPresent(), !entryFor.isEmpty() && !removedWhenUnticked);
    }

    void refusedWriteThrows()
    {
        // A plain file where the autostart folder belongs.
        QDir(m_home.filePath(QStringLiteral("autostart"))).removeRecursively();
        QFile blocker(m_home.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // With a file where the folder should be, the entry cannot be written and write must
        // report it by throwing AutostartError.
        QVERIFY_THROWS_EXCEPTION(AutostartError, Autostart::write(QStringLiteral("/x/yueshi_jk")));
        // Deletes the blocker so later tests can create the autostart folder again.
        QFile::remove(blocker.fileName());
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
