/*
 * Exercises UpdateCheck against python's http.server serving a temporary site folder, with a shell
 * script named Update in the programs folder that writes a marker file when run, so a started
 * updater can be seen. init removes the marker, config, update.ini and every tmp.ini it manages,
 * rewrites the user's own tmp.ini in the current folder and points the page-server setting at the
 * server; cleanup checks that this folder still holds only that file, unchanged. downloads()
 * counts request lines in the server's log. The tests cover the three-day rule, checking once per
 * start, the date comparison that starts the updater, and limits on oversized answers.
 */
#include "settings_file.h"
#include "settings_keys.h"
#include "test_support.h"
#include "update_check.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Creates parent folders first. A failed open fails the calling test through QVERIFY, which needs
// a void function.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// The maker's server is python's http.server on a free port. The agent's current folder is
// neither the programs' folder nor the data folder, as when the session starts it in $HOME,
// and holds a tmp.ini of the user's own.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QProcess m_server;
    QString m_address;
    QString m_log;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    // A file of the user's that happens to share the name; it even names a later version.
    const QByteArray kUsersOwn = "[File1]\nDate=2099-1-1\n";

    QString programs() const { return m_root.filePath(QStringLiteral("programs")); }
    QString current() const { return m_root.filePath(QStringLiteral("current")); }
    QString installedData() const { return m_root.filePath(QStringLiteral("data")); }
    QString site() const { return m_root.filePath(QStringLiteral("site")); }
    QString marker() const { return m_root.filePath(QStringLiteral("updater_started")); }
    QString configPath() const { return programs() + QStringLiteral("/config.ini"); }

    // Appends new log output to m_log, so the count grows across calls; tests compare the counts
    // before and after.
    int downloads()
    {
        m_log += QString::fromUtf8(m_server.readAllStandardError());
        return int(m_log.count(QStringLiteral("GET /soft/Update/update.inf")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(programs()));
        QVERIFY(QDir().mkpath(current()));
        QVERIFY(QDir().mkpath(installedData()));
        QVERIFY(QDir().mkpath(site()));
        writeFile(programs() + QStringLiteral("/Update"),
                  QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker()).toUtf8());
        QFile(programs() + QStringLiteral("/Update"))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A separate current folder, so any relative-path read or write would show up in cleanup.
        QVERIFY(QDir::setCurrent(current()));

        // Port 0 lets the server pick a free port; -u keeps its output unbuffered, so the banner
        // arrives promptly.
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), site()});
        QVERIFY(m_server.waitForStarted());
        QString banner;
        // Collects stdout for up to 10 s until the banner line ending ") ..." appears; the port is
        // then taken from its "port N" part.
        QTRY_VERIFY_WITH_TIMEOUT((banner += QString::fromUtf8(m_server.readAllStandardOutput())).contains(QStringLiteral(") ...")), 10000);
        const auto port = QRegularExpression(QStringLiteral("port (\\d+)")).match(banner).captured(1);
        QVERIFY(!port.isEmpty());
        m_address = QStringLiteral("http://127.0.0.1:") + port;
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    void init()
    {
        // Leftovers from earlier tests are removed so each test starts without a config, marker or
        // downloaded file.
        for (const QString& path : {marker(), configPath(), programs() + QStringLiteral("/tmp.ini"),
                                    programs() + QStringLiteral("/update.ini"),
                                    installedData() + QStringLiteral("/tmp.ini"),
                                    site() + QStringLiteral("/soft/Update/update.inf")})
            QFile::remove(path);
        writeFile(current() + QStringLiteral("/tmp.ini"), kUsersOwn);
        // The config is recreated each time with the server address, which noServerNoCheck and the
        // endless row overwrite.
        SettingsFile(configPath()).writeText(SettingKeys::kPageServer, m_address);
    }

    // Nothing is read or written in the current folder.
    void cleanup()
    {
        // The current folder must still hold only tmp.ini, byte for byte as written.
        QCOMPARE(QDir(current()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.ini")});
        QFile own(current() + QStringLiteral("/tmp.ini"));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), kUsersOwn);
    }

    void threeDayRule_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("due");
        // The same moment as m_clock and as threeDayRule's now.
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
        // Checkdate absent: yesterday at this time of day.
        QTest::newRow("absent") << now.addDays(-1) << false;
        // With now at 10:00: the same day and two days before are not due, three days before is,
        // and a date in the future is not.
        QTest::newRow("same day") << QDateTime(QDate(2026, 12, 14), QTime(0, 0)) << false;
        QTest::newRow("two days before") << QDateTime(QDate(2026, 12, 12), QTime(0, 0)) << false;
        QTest::newRow("three days before") << QDateTime(QDate(2026, 12, 11), QTime(0, 0)) << true;
        QTest::newRow("a year before") << QDateTime(QDate(2025, 12, 14), QTime(0, 0)) << true;
        QTest::newRow("in the future") << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << false;
    }

    void threeDayRule()
    {
        QFETCH(QDateTime, last);
        QFETCH(bool, due);
        QCOMPARE(UpdateRules::checkIsDue(QDateTime(QDate(2026, 12, 14), QTime(10, 0)), last), due);
    }

    void checkOncePerStartByCheckdate_data()
    {
        QTest::addColumn<QString>("stored");  // Checkdate, empty: absent
        QTest::addColumn<QString>("written"); // Checkdate after the tick, empty: absent
        QTest::addColumn<int>("fetched");
        // Absent stays absent without a fetch; two days before is kept as is; three days before is
        // rewritten to today's date after one fetch.
        QTest::newRow("absent") << QString() << QString() << 0;
        QTest::newRow("two days before") << "2026-12-12" << "2026-12-12" << 0;
        QTest::newRow("three days before") << "2026-12-11" << "2026-12-14" << 1;
    }

    void checkOncePerStartByCheckdate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QFETCH(int, fetched);
        SettingsFile settings(configPath());
        if (!stored.isEmpty())
            settings.writeText(SettingKeys::kCheckDate, stored);
        writeFile(site() + QStringLiteral("/soft/Update/update.inf"), "[File1]\nDate=2026-12-1\n");
        // Baseline, because the log accumulates over the whole run.
        const int before = downloads();

        UpdateCheck check(settings, m_clock, programs(), installedData());
        // start() only marks the check as pending; checkIfDue clears that mark whether or not a
        // check was due.
        check.start();
        QVERIFY(check.isPending());
        QSignalSpy finished(&check, &UpdateCheck::finished);
        check.checkIfDue(); // what the tick 10 s after start does
        QVERIFY(!check.isPending()); // once per start
        // Only a fetch is awaited; in the other rows nothing is downloaded.
        if (fetched)
            QVERIFY(finished.wait(10000));
        QCOMPARE(settings.readText(SettingKeys::kCheckDate), written);
        // Retried because the server may log the request after finished has come.
        QTRY_COMPARE(downloads() - before, fetched);
    }

    void noServerNoCheck()
    {
        SettingsFile settings(configPath());
        // An empty server address makes checkIfDue report false at once and leaves Checkdate
        // untouched.
        settings.writeText(SettingKeys::kPageServer, QString());
        settings.writeText(SettingKeys::kCheckDate, QStringLiteral("2026-1-1"));
        UpdateCheck check(settings, m_clock, programs(), installedData());
        QSignalSpy finished(&check, &UpdateCheck::finished);
        check.checkIfDue();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(settings.readText(SettingKeys::kCheckDate), QStringLiteral("2026-1-1"));
    }

    // Installed, tmp.ini goes to the user's data folder; portable, that is the programs' folder,
    // where update.ini must be found all the same.
    void updaterStartedWhenTheServersDateIsLater_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QByteArray>("served");    // empty: the server has no update.inf
        QTest::addColumn<QByteArray>("installed"); // empty: no update.ini
        QTest::addColumn<QByteArray>("staleTmp");  // left by an earlier check; empty: none
        QTest::addColumn<bool>("started");
        for (const bool portable : {false, true}) {
            // Adds a row named by mode and name with the portable column filled in, and returns a
            // pointer to it so the remaining columns can be streamed through *row(...).
            const auto row = [portable](const char* name) {
                return &(QTest::addRow("%s, %s", portable ? "portable" : "installed", name) << portable);
            };
            *row("equal dates") << QByteArray("[File1]\nDate=2026-12-14\n")
                                << QByteArray("[yueshi_exe]\nDate=2026-12-14\n") << QByteArray() << false;
            *row("one day later") << QByteArray("[File1]\nDate=2026-12-15\n")
                                  << QByteArray("[yueshi_exe]\nDate=2026-12-14\n") << QByteArray() << true;
            *row("written on Windows") << QByteArray("[File1]\r\nDate=2026/12/15\r\n")
                                       << QByteArray("[yueshi_exe]\nDate=2026-12-14\n") << QByteArray() << true;
            *row("no update.ini") << QByteArray("[File1]\nDate=2010-1-1\n") << QByteArray() << QByteArray() << true;
            *row("server date absent") << QByteArray("[File1]\nName=yueshi\n") << QByteArray() << QByteArray()
                                       << false;
            // The download fails: a stale tmp.ini is compared as if it were new.
            *row("stale tmp.ini later") << QByteArray() << QByteArray("[yueshi_exe]\nDate=2026-12-14\n")
                                        << QByteArray("[File1]\nDate=2026-12-20\n") << true;
            *row("stale tmp.ini older") << QByteArray() << QByteArray("[yueshi_exe]\nDate=2026-12-14\n")
                                        << QByteArray("[File1]\nDate=2026-12-1\n") << false;
            *row("nothing anywhere") << QByteArray() << QByteArray() << QByteArray() << false;
        }
    }

    void updaterStartedWhenTheServersDateIsLater()
    {
        QFETCH(bool, portable);
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, staleTmp);
        QFETCH(bool, started);
        // When portable, the data folder is the programs folder itself.
        const QString data = portable ? programs() : installedData();
        if (!served.isEmpty())
            writeFile(site() + QStringLiteral("/soft/Update/update.inf"), served);
        if (!installed.isEmpty())
            writeFile(programs() + QStringLiteral("/update.ini"), installed);
        if (!staleTmp.isEmpty())
            writeFile(data + QStringLiteral("/tmp.ini"), staleTmp);

        SettingsFile settings(configPath());
        UpdateCheck check(settings, m_clock, programs(), data);
        QSignalSpy finished(&check, &UpdateCheck::finished);
        // checkUpdate compares dates directly, without the three-day rule.
        check.checkUpdate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), started);
        if (started)
            QTRY_VERIFY(QFile::exists(marker()));
        if (!portable)
            QVERIFY(!QFile::exists(programs() + QStringLiteral("/tmp.ini")));
        if (!served.isEmpty()) {
            QFile tmp(data + QStringLiteral("/tmp.ini"));
            QVERIFY(tmp.open(QIODevice::ReadOnly));
            // The downloaded tmp.ini must hold exactly the served bytes.
            QCOMPARE(tmp.readAll(), served);
        }
    }

    // update.inf is a few lines. A larger answer is not kept, and a server that never stops
    // sending is cut off rather than filling the agent's memory.
    void oversizedAnswerIsNotKept_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("20 KiB, its length announced") << false;
        QTest::newRow("endless, no length announced") << true;
    }

    void oversizedAnswerIsNotKept()
    {
        QFETCH(bool, endless);
        // The head names a later date, so a kept answer would start the updater; finished being
        // false and no marker prove the answer was dropped.
        const QByteArray head = "[File1]\r\nDate=2099-1-1\r\n";
        // Assuming UTF-8 source, each line is 10 bytes, 5120 per padding; the loop adds it until
        // 24 + 4 × 5120 = 20504 bytes exceeds 20480.
        const QByteArray padding = QByteArray("; 填充\r\n").repeated(512);
        QTcpServer server;
        QTimer pump;
        QPointer<QTcpSocket> client;
        qint64 sent = 0;
        SettingsFile settings(configPath());
        if (endless) {
            // Answered by hand: headers without a length, then data as long as the client listens.
            QVERIFY(server.listen(QHostAddress::LocalHost));
            connect(&server, &QTcpServer::newConnection, this, [&] {
                client = server.nextPendingConnection();
                client->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + head);
                pump.start(5);
            });
            connect(&pump, &QTimer::timeout, this, [&] {
                // Stops pumping once the agent has closed the connection or the socket has been
                // deleted.
                if (!client || client->state() != QAbstractSocket::ConnectedState) {
                    pump.stop();
                    return;
                }
                // Keeps at most about two paddings queued, so the test's own write buffer stays
                // bounded while data flows as fast as the client reads.
                if (client->bytesToWrite() < 2 * padding.size())
                    sent += client->write(padding);
            });
            settings.writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        } else {
            QByteArray large = head;
            while (large.size() <= 20 * 1024)
                large += padding;
            writeFile(site() + QStringLiteral("/soft/Update/update.inf"), large);
        }
        writeFile(programs() + QStringLiteral("/update.ini"), "[yueshi_exe]\nDate=2026-12-14\n");
        const QByteArray stale = "[File1]\nDate=2026-12-1\n";
        // An older stale tmp.ini that must survive unchanged, so the refused answer does not
        // overwrite it.
        writeFile(installedData() + QStringLiteral("/tmp.ini"), stale);

        UpdateCheck check(settings, m_clock, programs(), installedData());
        QSignalSpy finished(&check, &UpdateCheck::finished);
        check.checkUpdate();
        // Qt keeps little more than the limit of the answer for the agent, not all that came.
        auto* reply = check.findChild<QNetworkReply*>();
        QVERIFY(reply);
        QVERIFY(reply->readBufferSize() > 0);
        QVERIFY(reply->readBufferSize() <= UpdateCheck::kMaxDownloadBytes + 1);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QFile tmp(installedData() + QStringLiteral("/tmp.ini"));
        QVERIFY(tmp.open(QIODevice::ReadOnly));
        QCOMPARE(tmp.readAll(), stale);
        QVERIFY(!QFile::exists(marker()));
        if (endless)
            QTRY_VERIFY(!client || client->state() != QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
