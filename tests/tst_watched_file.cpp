#include "watched_file.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}
} // namespace

// What the agent learns of data.tdb and /etc/localtime changed behind its back.
class TestWatchedFile : public QObject
{
    Q_OBJECT

private slots:
    void reportsChangesOfTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("written in place") << "write";
        QTest::newRow("replaced by a rename") << "rename";
        QTest::newRow("link pointed elsewhere") << "relink";
        QTest::newRow("removed") << "remove";
        QTest::newRow("created") << "create";
    }

    // Each change is reported once, after the burst of reports it makes has settled.
    void reportsChangesOfTheFile()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("localtime"));
        const QString zoneA = dir.filePath(QStringLiteral("zoneA"));
        const QString zoneB = dir.filePath(QStringLiteral("zoneB"));
        writeFile(zoneA, "UTC");
        writeFile(zoneB, "Asia/Shanghai");
        if (change == QLatin1String("relink"))
            QVERIFY(QFile::link(zoneA, path));
        else if (change != QLatin1String("create"))
            writeFile(path, "first");

        WatchedFile watched(path);
        QSignalSpy changed(&watched, &WatchedFile::changed);
        if (change == QLatin1String("write")) {
            writeFile(path, "more");
        } else if (change == QLatin1String("rename")) {
            writeFile(path + QStringLiteral(".new"), "second");
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")), QFile::encodeName(path)) == 0);
        } else if (change == QLatin1String("relink")) {
            // As timedated does: a new link renamed over the old one.
            QVERIFY(QFile::link(zoneB, path + QStringLiteral(".new")));
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")), QFile::encodeName(path)) == 0);
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else {
            writeFile(path, "new");
        }
        QVERIFY(changed.wait(5000));

        // Once only, and still watched after a rename or a new link: a second change is
        // reported as the second report, after any the first change would have made.
        if (change == QLatin1String("remove"))
            writeFile(path, "back");
        else
            writeFile(path, "again");
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 2);
    }

    // Files beside it come and go (a journal, config.ini replaced): nothing to report until the
    // file itself changes, which is then the first report.
    void otherFilesInTheFolderAreNotReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.tdb"));
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        writeFile(path, "table");
        writeFile(config, "[config]\n");
        WatchedFile watched(path);
        QSignalSpy changed(&watched, &WatchedFile::changed);
        // A watch of the same folder made after it: it hears the same reports of the kernel and
        // settles on the same quiet moment, just after the first.
        WatchedFile beside(config);
        QSignalSpy besideChanged(&beside, &WatchedFile::changed);
        const QString journal = dir.filePath(QStringLiteral("data.tdb-journal"));
        writeFile(journal, "journal");
        QVERIFY(QFile::remove(journal));
        writeFile(config, "clock=1\n");
        QVERIFY(besideChanged.wait(5000));
        QCOMPARE(changed.count(), 0);
        // The sentinel: a change of the file itself after them.
        writeFile(path, "changed");
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWatchedFile)
#include "tst_watched_file.moc"
