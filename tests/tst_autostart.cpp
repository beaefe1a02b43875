// GLib first: its headers use names that Qt's keywords would replace.
#include <gio/gdesktopappinfo.h>

#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Exec= as a desktop reads it: a key-file string unescaped by GLib, %% made %, then split
    // into arguments by GLib's shell rules.
    static QStringList execArguments()
    {
        std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> file(g_key_file_new(), &g_key_file_unref);
        if (!g_key_file_load_from_file(file.get(), Autostart::entryPath().toUtf8().constData(),
                                       G_KEY_FILE_NONE, nullptr))
            return {QStringLiteral("<not a key file>")};
        gchar* exec = g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                                            G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
        if (!exec)
            return {QStringLiteral("<Exec does not read as a string>")};
        const QByteArray expanded = QByteArray(exec).replace("%%", "%");
        g_free(exec);
        gchar** argv = nullptr;
        if (!g_shell_parse_argv(expanded.constData(), nullptr, &argv, nullptr))
            return {QStringLiteral("<Exec does not split>")};
        QStringList arguments;
        for (gchar** argument = argv; *argument; ++argument)
            arguments << QString::fromUtf8(*argument);
        g_strfreev(argv);
        return arguments;
    }

private slots:
    void init()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        Autostart::remove();
    }

    void writeMakesItPresentAndRemoveUndoesIt()
    {
        QVERIFY(!Autostart::isPresent());
        Autostart::write(QStringLiteral("/opt/悦时 闹钟/yueshi_jk"));
        QVERIFY(Autostart::isPresent());
        QCOMPARE(Autostart::entryPath(), m_home.filePath(QStringLiteral("autostart/yueshi_jk.desktop")));

        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/悦时 闹钟/yueshi_jk\"\n")));
        QVERIFY(text.contains(QStringLiteral("\nName=悦时电脑闹钟\n")));

        Autostart::remove();
        QVERIFY(!Autostart::isPresent());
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
        QTemporaryDir programs;
        QVERIFY(QDir(programs.path()).mkdir(folder));
        const QString agent = QDir(programs.filePath(folder)).filePath(QStringLiteral("yueshi_jk"));
        const QString marker = programs.filePath(QStringLiteral("started"));
        QFile script(agent);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$YUESHI_STARTED\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        qputenv("YUESHI_STARTED", marker.toUtf8());

        Autostart::write(agent);
        QCOMPARE(execArguments(), QStringList{agent});
        // GLib checks that the program exists before it expands %%, so it refuses an entry whose
        // program has a % in its path, though the entry is right; the rest it starts.
        if (agent.contains(QLatin1Char('%')))
            return;
        std::unique_ptr<GDesktopAppInfo, GObjectDeleter> info(
            g_desktop_app_info_new_from_filename(Autostart::entryPath().toUtf8().constData()));
        QVERIFY2(info, "the entry is not a valid desktop entry");
        QCOMPARE(QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info.get()))), Autostart::kEntryName);

        GError* error = nullptr;
        const bool launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error);
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        QVERIFY2(launched, qPrintable(why));
        const auto startedAs = [&marker] {
            QFile started(marker);
            return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()) : QString();
        };
        QTRY_COMPARE(startedAs(), agent);
    }

    void refusedWriteThrows()
    {
        // A plain file where the autostart folder belongs.
        QDir(m_home.filePath(QStringLiteral("autostart"))).removeRecursively();
        QFile blocker(m_home.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(AutostartError, Autostart::write(QStringLiteral("/x/yueshi_jk")));
        QFile::remove(blocker.fileName());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
