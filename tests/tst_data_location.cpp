/*
 * Tests DataLocation. isPortable decides whether data stay in the programs' folder, and
 * writeProblem names what stops that folder or its plan table from being written. prepare returns
 * the data folder and on first use copies the shipped table into it, and userFolder follows
 * XDG_DATA_HOME. init gives each test a program folder holding a fresh shipped table under one
 * temporary folder, and cleanup removes it and the home tree. Cases that need permissions to bind
 * rerun themselves as an ordinary account when started as root.
 */
#include "data_location.h"
#include "plan_table.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

// Lets std::optional<QString> be a QTest data column: an empty optional stands for XDG_DATA_HOME
// unset, an empty string for it set but empty.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestDataLocation : public QObject
{
    Q_OBJECT

private slots:
    // m_dir lives as long as the test object, so init rebuilds only the program folder; m_user is
    // just a path, created by prepare.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("program"));
        m_user = m_dir.filePath(QStringLiteral("home/.local/share/yueshi"));
        QVERIFY(QDir().mkpath(m_program));
        createPlanTableFile(QDir(m_program).filePath(DataLocation::kTableFileName));
    }

    // Permissions are restored first: a case may leave the program folder read-only, and
    // removeRecursively could not then delete what is inside it.
    void cleanup()
    {
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
        QDir(m_program).removeRecursively();
    }

    // The package argument is the installed package's folder. A folder that is the same one, even
    // spelled with .. and a trailing slash, is not portable.
    void portableOrInstalled_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("asPackage");
        QTest::addColumn<bool>("portable");
        QTest::newRow("a writable folder") << QStringLiteral("program") << false << true;
        // Even for root, who may write there: an upgrade would replace what it kept there.
        QTest::newRow("the package's folder") << QStringLiteral("program") << true << false;
        QTest::newRow("the package's folder, by another name")
            << QStringLiteral("program/../program/") << true << false;
        QTest::newRow("a folder that is not there") << QStringLiteral("gone") << false << false;
    }

    void portableOrInstalled()
    {
        QFETCH(QString, folder);
        QFETCH(bool, asPackage);
        QFETCH(bool, portable);
        const QString package = asPackage ? m_program : QStringLiteral("/usr/lib/yueshi");
        QCOMPARE(DataLocation::isPortable(m_dir.filePath(folder), package), portable);
    }

    // Root would write despite the read-only bits, so as root the case reruns as an ordinary
    // account and returns; only that run checks isPortable.
    void readOnlyFolderIsInstalled()
    {
        if (ranAsOrdinaryAccount())
            return;
        QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!DataLocation::isPortable(m_program, QStringLiteral("/usr/lib/yueshi")));
    }

    void writeProblems_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("problem"); // %1: the folder
        QTest::newRow("both writable") << QStringLiteral("writable") << QString();
        // Refused with the programs' own message for a missing table.
        QTest::newRow("no table") << QStringLiteral("no table") << QString();
        QTest::newRow("no folder") << QStringLiteral("no folder")
                                   << QStringLiteral("无法创建数据文件夹 %1，计划和设置无法保存。请检查其上级文件夹的权限。");
        QTest::newRow("read-only folder")
            << QStringLiteral("read-only folder")
            << QStringLiteral("数据文件夹 %1 不可写入，计划和设置无法保存。请检查该文件夹的权限。");
        QTest::newRow("read-only table")
            << QStringLiteral("read-only table")
            << QStringLiteral("数据文件夹 %1 中的计划表 data.tdb 是只读的，计划无法保存。请检查该文件的权限。");
    }

    void writeProblems()
    {
        if (ranAsOrdinaryAccount())
            return;
        QFETCH(QString, state);
        QFETCH(QString, problem);
        const QString table = QDir(m_program).filePath(DataLocation::kTableFileName);
        if (state == QLatin1String("no table"))
            QVERIFY(QFile::remove(table));
        else if (state == QLatin1String("no folder"))
            QVERIFY(QDir(m_program).removeRecursively());
        else if (state == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        else if (state == QLatin1String("read-only table"))
            QVERIFY(QFile::setPermissions(table, QFile::ReadOwner));
        // An empty problem means writeProblem must return a null QString; otherwise %1 is filled
        // with the program folder before comparing.
        QCOMPARE(DataLocation::writeProblem(m_program), problem.isEmpty() ? QString() : problem.arg(m_program));
    }

    void portableKeepsEverythingBesideThePrograms()
    {
        QCOMPARE(DataLocation::prepare(m_program, true, m_user), m_program);
        QVERIFY(!QFileInfo::exists(m_user));
    }

    void firstStartCopiesTheShippedTable()
    {
        // Installed: prepare returns the user folder, which it creates and fills with a
        // byte-for-byte copy of the shipped table.
        QCOMPARE(DataLocation::prepare(m_program, false, m_user), m_user);
        const QString table = QDir(m_user).filePath(DataLocation::kTableFileName);
        QCOMPARE(contents(table), contents(QDir(m_program).filePath(DataLocation::kTableFileName)));
        PlanTable copied(table); // a plan table the programs accept
        QVERIFY(copied.rows().isEmpty());
        // Nothing left over from writing it.
        QCOMPARE(QDir(m_user).entryList(QDir::Files), QStringList{DataLocation::kTableFileName});
    }

    void laterStartsKeepTheUsersData()
    {
        QVERIFY(QDir().mkpath(m_user));
        const QString table = QDir(m_user).filePath(DataLocation::kTableFileName);
        const QString settings = QDir(m_user).filePath(DataLocation::kSettingsFileName);
        // The first prepare creates the folder and copies the table. The inner scope ends the
        // PlanTable before the table's bytes are read.
        DataLocation::prepare(m_program, false, m_user);
        {
            PlanTable plans(table);
            const PlanRecord plan{
                0, PlanTexts::kReminder, "", "", QStringLiteral("8:00:00"), "", "", ""};
            plans.append(plan);
        }
        writeFile(settings, "[config]\nNaoLingJianGe=5\n");
        const QByteArray tableBefore = contents(table);

        QCOMPARE(DataLocation::prepare(m_program, false, m_user), m_user);
        QCOMPARE(contents(table), tableBefore);
        QCOMPARE(PlanTable(table).rows().size(), 1);
        QCOMPARE(contents(settings), QByteArray("[config]\nNaoLingJianGe=5\n"));
    }

    void noShippedTableMakesNone()
    {
        QVERIFY(QFile::remove(QDir(m_program).filePath(DataLocation::kTableFileName)));
        // With no shipped table, prepare still makes the user folder but leaves it empty.
        QCOMPARE(DataLocation::prepare(m_program, false, m_user), m_user);
        // The programs then refuse the missing table with their own message.
        QVERIFY(QFileInfo(m_user).isDir());
        QVERIFY(QDir(m_user).isEmpty());
    }

    void userFolderFollowsXdgDataHome_data()
    {
        QTest::addColumn<std::optional<QString>>("dataHome"); // relative to the test's folder
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << std::optional(QStringLiteral("/data")) << QStringLiteral("data/yueshi");
        QTest::newRow("unset") << std::optional<QString>() << QStringLiteral("home/.local/share/yueshi");
        QTest::newRow("empty") << std::optional(QString()) << QStringLiteral("home/.local/share/yueshi");
        // Relative paths are to be ignored: the folder would follow the current directory.
        QTest::newRow("relative") << std::optional(QStringLiteral("data")) << QStringLiteral("home/.local/share/yueshi");
    }

    void userFolderFollowsXdgDataHome()
    {
        QFETCH(std::optional<QString>, dataHome);
        QFETCH(QString, folder);
        // HOME and XDG_DATA_HOME are put back before the comparison, so a failing case does not
        // leave them changed for later tests. A null oldData means the variable was unset, not
        // empty.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        if (!dataHome)
            qunsetenv("XDG_DATA_HOME");
        else if (dataHome->startsWith(QLatin1Char('/')))
            qputenv("XDG_DATA_HOME", (m_dir.path() + *dataHome).toLocal8Bit());
        else
            qputenv("XDG_DATA_HOME", dataHome->toLocal8Bit());
        const QString found = DataLocation::userFolder();
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
        QCOMPARE(found, m_dir.filePath(folder));
    }

private:
    // Root writes whatever its permissions say: as root, the running case is run again by this
    // program as an ordinary account, which they bind. True when it was.
    bool ranAsOrdinaryAccount()
    {
        // When not root, the caller goes on with its own checks. As root, the case is named
        // function:tag, and this executable is started through setpriv as uid and gid 65534 with
        // no supplementary groups, running that one case.
        if (geteuid() != 0)
            return false;
        QString test = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            test += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TMPDIR is pointed at /tmp so the child's temporary folder lands there rather than
        // wherever the parent's TMPDIR points.
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"),
                     QCoreApplication::applicationFilePath(), test});
        // The child gets 60 seconds. Its stdout and stderr are merged so its whole output can
        // explain a failure.
        const bool finished = child.waitForFinished(60000);
        const QByteArray said = child.readAll();
        // QVERIFY2 returns from the function it is in, which must return void. The lambda gives it
        // one, and a failure is still recorded for the running case.
        [&] {
            QVERIFY2(finished, said.constData());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
        }();
        // True even on failure, so the caller skips its own checks, which root's permissions would
        // not bind.
        return true;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_user;
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_data_location.moc"
