#include "data_location.h"
#include "plan_table.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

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
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("program"));
        m_user = m_dir.filePath(QStringLiteral("home/.local/share/yueshi"));
        QVERIFY(QDir().mkpath(m_program));
        createPlanTableFile(QDir(m_program).filePath(DataLocation::kTableFileName));
    }

    void cleanup()
    {
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
        QDir(m_program).removeRecursively();
    }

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

    void readOnlyFolderIsInstalled()
    {
        if (geteuid() == 0)
            QSKIP("root writes anywhere");
        QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!DataLocation::isPortable(m_program, QStringLiteral("/usr/lib/yueshi")));
    }

    void portableKeepsEverythingBesideThePrograms()
    {
        QCOMPARE(DataLocation::prepare(m_program, true, m_user), m_program);
        QVERIFY(!QFileInfo::exists(m_user));
    }

    void firstStartCopiesTheShippedTable()
    {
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
        QCOMPARE(DataLocation::prepare(m_program, false, m_user), m_user);
        // The programs then refuse the missing table with their own message.
        QVERIFY(QFileInfo(m_user).isDir());
        QVERIFY(QDir(m_user).isEmpty());
    }

    void userFolderFollowsXdgDataHome()
    {
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        const QString set = DataLocation::userFolder();
        qunsetenv("XDG_DATA_HOME");
        const QString unset = DataLocation::userFolder();
        qputenv("HOME", oldHome);
        if (!oldData.isNull())
            qputenv("XDG_DATA_HOME", oldData);
        QCOMPARE(set, m_dir.filePath(QStringLiteral("data/yueshi")));
        QCOMPARE(unset, m_user);
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_user;
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_data_location.moc"
