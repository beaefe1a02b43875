#include "file_opener.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// QVERIFY here only returns from this helper, so a failed open is recorded but the caller goes on.
void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen): a'b becomes 'a'\''b'.
QByteArray shellQuoted(const QString& text)
{
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

class TestFileOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_openerLog;

    QStringList openedPaths() const
    {
        QFile log(m_openerLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        for (const QString& line : QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            paths << QUrl(line).toLocalFile();
        return paths;
    }

private slots:
    void initTestCase()
    {
        // The desktop's opener, replaced by one that writes down what it was asked to open.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        m_openerLog = m_dir.filePath(QStringLiteral("opened.txt"));
        writeFile(bin + QStringLiteral("/xdg-open"),
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + shellQuoted(m_openerLog) + "\n", true);
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such file") << "missing.exe" << 2 << "没有找到文件";
        QTest::newRow("no such folder") << "no_folder/missing.sh" << 3 << "执行程序路径出错";
        QTest::newRow("empty path") << "" << 2 << "没有找到文件";
        QTest::newRow("program that cannot run") << "garbage.bin" << 11 << "文件格式不正确";
    }

    void failures()
    {
        QFETCH(QString, relativePath);
        QFETCH(int, result);
        QFETCH(QString, text);
        // An ELF header and nothing behind it.
        writeFile(m_dir.filePath(QStringLiteral("garbage.bin")), QByteArray("\x7f" "ELF\x01\x02 not a program"), true);
        // An empty row gives a null path rather than the temporary folder itself.
        const QString path = relativePath.isEmpty() ? QString() : m_dir.filePath(relativePath);
        const int opened = FileOpener::open(path);
        QCOMPARE(opened, result);
        QVERIFY(!FileOpener::succeeded(opened));
        QCOMPARE(FileOpener::failureText(opened), text);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        // 0 has a text of its own; other results not known, such as 31 and 5, give a general text
        // carrying the number.
        QTest::newRow("0") << 0 << "内存不足";
        QTest::newRow("31") << 31 << "错误：31在执行程序时。";
        QTest::newRow("5") << 5 << "错误：5在执行程序时。";
    }

    void failureTexts()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QCOMPARE(FileOpener::failureText(result), text);
    }

    // A folder name that a shell would take apart: only the script named runs.
    void programRunsWithoutAShell()
    {
        // Each canary would be created only if some part of the name were run by a shell.
        const QString folder = m_dir.filePath(QStringLiteral("计划 'a' \"b\" $(touch canary1); touch canary2 `touch canary3`"));
        QVERIFY(QDir().mkpath(folder));
        const QString marker = m_dir.filePath(QStringLiteral("ran.txt"));
        const QString script = folder + QStringLiteral("/启动 $(touch canary4);.sh");
        writeFile(script, "#!/bin/sh\npwd > " + shellQuoted(marker) + "\n", true);

        QVERIFY(FileOpener::succeeded(FileOpener::open(script)));
        // The marker may exist before pwd has written it, so its size is awaited too.
        QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() > 0);
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(ran.readAll()).trimmed(), folder);
        // A shell's touch would land in whatever directory it ran in, so all three are checked.
        for (const QString& where : {m_dir.path(), folder, QDir::currentPath()}) {
            for (int i = 1; i <= 4; ++i)
                QVERIFY2(!QFile::exists(where + QStringLiteral("/canary%1").arg(i)), qPrintable(where));
        }
    }

    // Started in a session of its own, with SIGPIPE as programs expect it whatever this process
    // ignores, and reaped once it ends: a long-running agent must not gather zombies.
    void programIsDetachedAndReaped()
    {
        const QString marker = m_dir.filePath(QStringLiteral("detached.txt"));
        const QString script = m_dir.filePath(QStringLiteral("detached.sh"));
        // The script writes its pid, field 6 of its /proc stat (the session id) and its
        // ignored-signal mask, then renames the .part file, so the marker appears only when
        // complete.
        writeFile(script,
                  "#!/bin/sh\n"
                  "{ echo $$; cut -d' ' -f6 /proc/$$/stat; grep '^SigIgn:' /proc/$$/status | cut -f2; } > "
                      + shellQuoted(marker + ".part") + "\nmv " + shellQuoted(marker + ".part") + ' '
                      + shellQuoted(marker) + "\n",
                  true);
        // Ignored signals carry over into started programs, so ignoring SIGPIPE around the call
        // shows that open gives the program the default back; the old handler is restored at once.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        const int opened = FileOpener::open(script);
        std::signal(SIGPIPE, previous);
        QVERIFY(FileOpener::succeeded(opened));
        QTRY_VERIFY(QFile::exists(marker));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 3);
        const QString pid = lines[0];
        QCOMPARE(lines[1], pid); // the leader of its own session
        const quint64 ignored = lines[2].toULongLong(nullptr, 16);
        // SigIgn is a hex mask whose bit n-1 stands for signal n.
        QCOMPARE(ignored & (quint64(1) << (SIGPIPE - 1)), quint64(0));
        // The /proc entry stays while the ended program is a zombie and goes only once it has been
        // reaped.
        QTRY_VERIFY2(!QFile::exists(QStringLiteral("/proc/") + pid), "the ended program is left a zombie");
    }

    // Only a real program is started; any other file goes to the desktop's opener whatever its
    // execute bit says (every file on vfat or NTFS media carries it).
    void programsRunDocumentsOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("runs"); // else opened by the desktop's opener
        QFile elf(QStringLiteral("/bin/true"));
        QVERIFY(elf.open(QIODevice::ReadOnly));
        const QByteArray script = "#!/bin/sh\necho ran > \"$0.ran\"\n";
        QTest::newRow("song carrying +x") << "歌曲.mp3" << QByteArray("ID3\x03\0\0\0\0\0\0 music", 20) << true << false;
        QTest::newRow("text carrying +x") << "笔记.txt" << QByteArray("备忘\r\n") << true << false;
        QTest::newRow("empty file carrying +x") << "空.txt" << QByteArray() << true << false;
        // Only #! marks a script; one # alone doesn't.
        QTest::newRow("starts like a script, but one '#'") << "配置.ini" << QByteArray("# 注释\n") << true << false;
        QTest::newRow("script without +x") << "脚本.sh" << script << false << false;
        QTest::newRow("script") << "启动.sh" << script << true << true;
        QTest::newRow("script named like a document") << "启动.txt" << script << true << true;
        QTest::newRow("ELF program") << "程序" << elf.readAll() << true << true;
    }

    void programsRunDocumentsOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, runs);
        // Each row gets its own folder, so names and .ran files from other rows don't mix.
        QTemporaryDir folder(m_dir.filePath(QStringLiteral("row-XXXXXX")));
        const QString path = folder.filePath(name);
        writeFile(path, content, executable);
        QFile::remove(m_openerLog);

        QCOMPARE(FileOpener::open(path), int(FileOpener::Opened));
        if (!runs) {
            QTRY_VERIFY(openedPaths().contains(path));
            return;
        }
        // Only scripts leave a .ran file; the ELF row copies /bin/true, which writes nothing.
        if (content.startsWith("#!"))
            QTRY_VERIFY(QFile::exists(path + QStringLiteral(".ran")));
        // Something the desktop's opener surely gets, after whatever this row gave it.
        const QString sentinel = folder.filePath(QStringLiteral("sentinel.txt"));
        writeFile(sentinel, "", false);
        QVERIFY(FileOpener::succeeded(FileOpener::open(sentinel)));
        QTRY_VERIFY(openedPaths().contains(sentinel));
        // The row's own file was run, not also handed to the opener.
        QVERIFY(!openedPaths().contains(path));
    }

    void documentGoesToTheDesktopOpener()
    {
        QFile::remove(m_openerLog);
        // The $(...) in the name must reach the opener as plain text; canary5 would show it was
        // expanded.
        const QString document = m_dir.filePath(QStringLiteral("笔记 $(touch canary5).txt"));
        writeFile(document, "备忘", false);
        QVERIFY(FileOpener::succeeded(FileOpener::open(document)));
        // The exact list shows the document was handed over once and nothing else was.
        QTRY_COMPARE(openedPaths(), QStringList{document});
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("canary5"))));
    }
};

QTEST_MAIN(TestFileOpener)
#include "tst_file_opener.moc"
