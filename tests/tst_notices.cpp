#include "notices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>



// Needs a session bus: the test command runs every test under its own.
class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Notice>();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus");
    }

    void namesRoundTrip_data()
    {
        QTest::addColumn<Notice>("notice");
        QTest::addColumn<QString>("name");
        QTest::newRow("新建响铃") << Notice::NewReminder << "新建响铃";
        QTest::newRow("重新设置") << Notice::Settings << "重新设置";
        QTest::newRow("新建打开") << Notice::NewLaunch << "新建打开";
        QTest::newRow("新建关机") << Notice::NewShutdown << "新建关机";
        QTest::newRow("新建倒计时") << Notice::NewCountdown << "新建倒计时";
        QTest::newRow("刷新") << Notice::Refresh << "刷新";
        QTest::newRow("热键已注册") << Notice::HotKeysAnswered << "热键已注册";
    }

    void namesRoundTrip()
    {
        QFETCH(Notice, notice);
        QFETCH(QString, name);
        QCOMPARE(noticeName(notice), name);
        QCOMPARE(noticeFromName(name), std::optional<Notice>(notice));
    }

    void broadcastIsHeard()
    {
        NoticeListener listener;
        QSignalSpy spy(&listener, &NoticeListener::noticeReceived);
        broadcastNotice(Notice::NewCountdown);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<Notice>(), Notice::NewCountdown);
    }

    void noticeFromAnotherProgramIsHeard()
    {
        NoticeListener listener;
        QSignalSpy spy(&listener, &NoticeListener::noticeReceived);
        const int status = QProcess::execute(QStringLiteral("dbus-send"),
            {"--session", "--type=signal", "/org/yueshi/Notices", "org.yueshi.Notices.Notice", "string:新建响铃"});
        QCOMPARE(status, 0);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<Notice>(), Notice::NewReminder);

        // Unknown names pass by: a known notice sent after one on the same connection comes
        // next, so nothing the unknown one caused can still be on its way.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        for (const QString& name : {QStringLiteral("别的"), QStringLiteral("刷新")}) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/yueshi/Notices"),
                                                             QStringLiteral("org.yueshi.Notices"),
                                                             QStringLiteral("Notice"));
            signal << name;
            QVERIFY(other.send(signal));
        }
        QTRY_VERIFY(spy.size() >= 2);
        QCOMPARE(spy.at(1).at(0).value<Notice>(), Notice::Refresh);
        QCOMPARE(spy.size(), 2);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    void ensureAgentStartsOneOnlyWhenNoneRuns()
    {
        // A stand-in agent that leaves a mark each time it is started.
        QTemporaryDir dir;
        const QString marks = dir.filePath(QStringLiteral("marks"));
        QFile script(dir.filePath(QStringLiteral("yueshi_jk")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(marks).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ensureAgent(dir.path());
        QTRY_VERIFY(QFile::exists(marks));

        QVERIFY(claimAgentName()); // now an agent "runs": this process owns its name
        ensureAgent(dir.path());

        // Then no agent runs again: the stand-in of another folder is started, and marks only
        // once any stand-in started before it has ended, so a start that should not have been
        // cannot come after it.
        QVERIFY(QDBusConnection::sessionBus().unregisterService(Bus::kAgentService));
        QTemporaryDir later;
        QFile sentinel(later.filePath(QStringLiteral("yueshi_jk")));
        QVERIFY(sentinel.open(QIODevice::WriteOnly));
        sentinel.write(
            QStringLiteral("#!/bin/sh\nwhile pgrep -f '%1' >/dev/null; do sleep 0.01; done\n"
                           "echo later >> '%2'\n")
                .arg(script.fileName(), marks)
                .toUtf8());
        sentinel.close();
        sentinel.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ensureAgent(later.path());
        const auto readMarks = [&marks] {
            QFile file(marks);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY(readMarks().endsWith("later\n"));
        QCOMPARE(readMarks(), QByteArray("started\nlater\n"));
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
