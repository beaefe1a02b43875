#include "file_opener.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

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

private slots:
    void initTestCase()
    {
        // The desktop's opener, replaced by one that writes down what it was asked to open.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        m_openerLog = m_dir.filePath(QStringLiteral("opened.txt"));
        writeFile(bin + QStringLiteral("/xdg-open"),
                  "#!/bin/sh\nprintf '%s' \"$1\" > " + shellQuoted(m_openerLog) + "\n", true);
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
        QTest::newRow("executable that is no program") << "garbage.bin" << 11 << "文件格式不正确";
    }

    void failures()
    {
        QFETCH(QString, relativePath);
        QFETCH(int, result);
        QFETCH(QString, text);
        writeFile(m_dir.filePath(QStringLiteral("garbage.bin")), QByteArray("\x7f\x01\x02 not a program", 20), true);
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
        const QString folder = m_dir.filePath(QStringLiteral("计划 'a' \"b\" $(touch canary1); touch canary2 `touch canary3`"));
        QVERIFY(QDir().mkpath(folder));
        const QString marker = m_dir.filePath(QStringLiteral("ran.txt"));
        const QString script = folder + QStringLiteral("/启动 $(touch canary4);.sh");
        writeFile(script, "#!/bin/sh\npwd > " + shellQuoted(marker) + "\n", true);

        QVERIFY(FileOpener::succeeded(FileOpener::open(script)));
        QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() > 0);
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(ran.readAll()).trimmed(), folder);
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
        writeFile(script,
                  "#!/bin/sh\n"
                  "{ echo $$; cut -d' ' -f6 /proc/$$/stat; grep '^SigIgn:' /proc/$$/status | cut -f2; } > "
                      + shellQuoted(marker + ".part") + "\nmv " + shellQuoted(marker + ".part") + ' '
                      + shellQuoted(marker) + "\n",
                  true);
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
        QCOMPARE(ignored & (quint64(1) << (SIGPIPE - 1)), quint64(0));
        QTRY_VERIFY2(!QFile::exists(QStringLiteral("/proc/") + pid), "the ended program is left a zombie");
    }

    void documentGoesToTheDesktopOpener()
    {
        QFile::remove(m_openerLog);
        const QString document = m_dir.filePath(QStringLiteral("笔记 $(touch canary5).txt"));
        writeFile(document, "备忘", false);
        QVERIFY(FileOpener::succeeded(FileOpener::open(document)));
        QTRY_VERIFY(QFile::exists(m_openerLog) && QFileInfo(m_openerLog).size() > 0);
        QFile log(m_openerLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromLocal8Bit(log.readAll())).toLocalFile(), document);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("canary5"))));
    }
};

QTEST_MAIN(TestFileOpener)
#include "tst_file_opener.moc"
