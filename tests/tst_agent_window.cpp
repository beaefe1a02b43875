#include "agent_icon.h"
#include "agent_service.h"
#include "agent_window.h"
#include "open_message_box.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "reminder_window.h"
#include "settings_keys.h"
#include "test_support.h"
#include "time_texts.h"
#include "balloon.h"
#include "time_announcer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <stdio.h>

using namespace PlanTexts;

namespace {
// Closes only from its own buttons, as the reminder window does.
class RefusingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
} // namespace

class TestAgentWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(7, 0))};
    RecordingActions m_actions;

    QString tablePath() const { return m_dir.filePath(QStringLiteral("data.tdb")); }

private slots:
    void init()
    {
        QFile::remove(tablePath());
        QFile::remove(m_dir.filePath(QStringLiteral("config.ini")));
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(7, 0)));
    }

    void missingTableIsReportedAndStartFails()
    {
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        QVERIFY(!window.start(m_actions));
        QCOMPARE(window.messageBox().shownTexts(), QStringList{QStringLiteral("无法打开数据库！")});
        QVERIFY(!QFile::exists(tablePath()));
    }

    // A box of the agent is open (the first start's word on the missing tray, a launch error,
    // 退出's question) when a reminder rings: the reminder still takes its keys and clicks,
    // and neither window hides the other. The box's caller gets its answer as before.
    void reminderRingsFreelyBeneathAnOpenBox()
    {
        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        FakeSoundPlayer music;
        ReminderWindow reminder(music, settings, [] { return 0; }, QString());
        AgentMessageBox boxes;
        bool noneModal = false;
        bool closedByKey = false;
        QRect boxFrame;
        QTimer::singleShot(0, this, [&] {
            reminder.showReminder(QStringLiteral("/a.mp3"), QStringLiteral("提醒"), std::nullopt);
            noneModal = !QApplication::activeModalWidget();
            QMessageBox* box = openMessageBox();
            QVERIFY(box);
            boxFrame = box->frameGeometry();
            if (QTest::qWaitFor([&] { return reminder.isActiveWindow(); })) {
                QTest::keyClick(&reminder, Qt::Key_C, Qt::AltModifier);
                closedByKey = QTest::qWaitFor([&] { return !reminder.isVisible(); });
            }
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(boxes.askWarning(QStringLiteral("此桌面没有显示托盘图标的地方"), QMessageBox::Ok | QMessageBox::Cancel),
                 QMessageBox::Ok);
        QVERIFY(noneModal);
        QVERIFY(closedByKey);
        QVERIFY2(!boxFrame.intersects(reminder.frameGeometry()), "the reminder window covers the box");
    }

    // Portable: one folder. Installed: config.ini and data.tdb in the user's data folder, the
    // music in the programs' folder.
    void startFindsItsFilesAndWritesNothing_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("portable") << false;
        QTest::newRow("installed") << true;
    }

    void startFindsItsFilesAndWritesNothing()
    {
        QFETCH(bool, installed);
        QDir program(m_dir.filePath(QStringLiteral("program")));
        const QDir data(installed ? m_dir.filePath(QStringLiteral("data")) : program.path());
        QVERIFY(program.mkpath(QStringLiteral("sound")));
        QVERIFY(data.mkpath(QStringLiteral(".")));
        QFile shipped(program.filePath(SettingKeys::kFallbackMusic));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        createPlanTableFile(data.filePath(QStringLiteral("data.tdb")));
        PlanTable(data.filePath(QStringLiteral("data.tdb"))).append(makeRecord(kReminder, kDaily, "9:00:00"));

        AgentWindow window(program.path(), data.path(), m_clock);

        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QVERIFY(window.scheduler()->isArmed(PlanKind::Reminder));
        QVERIFY(window.desktopClock()); // shown by default: read, not written back
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("config.ini"))));
        QVERIFY(!QFile::exists(program.filePath(QStringLiteral("config.ini"))));
        QVERIFY(window.messageBox().shownTexts().isEmpty());

        // The reminder window rings with the agent's settings, as the program wires it.
        FakeSoundPlayer music;
        music.unplayable << QStringLiteral("/gone.mp3");
        if (installed)
            music.unplayable << data.filePath(SettingKeys::kFallbackMusic); // nothing ships there
        ReminderWindow reminder(music, window.settings(), [] { return -1; }, QString());
        reminder.showReminder(QStringLiteral("/gone.mp3"), QStringLiteral("提醒"), std::nullopt);
        QCOMPARE(music.played, QStringList{program.filePath(SettingKeys::kFallbackMusic)});

        // The tray item is the user's choice, and is kept.
        window.N13Click();
        QCOMPARE(SettingsFile(data.filePath(QStringLiteral("config.ini"))).readText(SettingKeys::kShowClock),
                 QStringLiteral("0"));
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
        program.removeRecursively();
    }

    // The programs could not save a thing there: said so, apart from a missing table.
    void unusableDataFolderIsReportedAndStartFails()
    {
        const QString gone = m_dir.filePath(QStringLiteral("never made"));
        AgentWindow window(m_dir.path(), gone, m_clock);
        window.messageBox().keepShownTexts();
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        QVERIFY(!window.start(m_actions));
        QCOMPARE(window.messageBox().shownTexts(),
                 QStringList{QStringLiteral("无法创建数据文件夹 %1，计划和设置无法保存。请检查其上级文件夹的权限。").arg(gone)});
        QVERIFY(!QFile::exists(gone));
    }

    void startReadsSettingsAndArmsKindsPresent()
    {
        createPlanTableFile(tablePath());
        PlanTable(tablePath()).append(makeRecord(kShutdown, kDaily, "23:00:00"));
        SettingsFile(m_dir.filePath(QStringLiteral("config.ini"))).writeText(SettingKeys::kRingInterval, QStringLiteral("0x5"));

        AgentWindow window(m_dir.path(), m_clock);

        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QCOMPARE(window.windowTitle(), QStringLiteral("悦时电脑闹钟计划计时程序"));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.announceMode(), QStringLiteral("3"));
        QCOMPARE(window.announcePeriod(), 1);
        QCOMPARE(window.ringInterval(), 5);
        QVERIFY(window.scheduler()->isArmed(PlanKind::Shutdown));
        QVERIFY(!window.scheduler()->isArmed(PlanKind::Reminder));
    }

    void noticesArmTheirKind_data()
    {
        QTest::addColumn<Notice>("notice");
        QTest::addColumn<QList<PlanKind>>("armed");
        QTest::addColumn<bool>("readsSettings");
        // A launch and a countdown row come with each notice: whatever kind it names, the
        // change it comes with is planned whole.
        const QList<PlanKind> written{PlanKind::Launch, PlanKind::Countdown};
        QTest::newRow("新建响铃") << Notice::NewReminder << written + QList<PlanKind>{PlanKind::Reminder} << false;
        QTest::newRow("新建打开") << Notice::NewLaunch << written << false;
        QTest::newRow("新建关机") << Notice::NewShutdown << written + QList<PlanKind>{PlanKind::Shutdown} << false;
        QTest::newRow("新建倒计时") << Notice::NewCountdown << written << false;
        // 刷新 arms every kind present in the table: here a launch and a countdown row.
        QTest::newRow("刷新") << Notice::Refresh << QList<PlanKind>{PlanKind::Launch, PlanKind::Countdown}
                            << false;
        // 重新设置 reads the settings again and leaves the table alone.
        QTest::newRow("重新设置") << Notice::Settings << QList<PlanKind>{} << true;
    }

    void noticesArmTheirKind()
    {
        QFETCH(Notice, notice);
        QFETCH(QList<PlanKind>, armed);
        QFETCH(bool, readsSettings);
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        auto* listener = window.findChild<NoticeListener*>();
        QVERIFY(listener);
        QSignalSpy heard(listener, &NoticeListener::noticeReceived);

        // Written by "the other program" after the agent opened the table and read the settings.
        PlanTable other(tablePath());
        other.append(makeRecord(kLaunch, kDaily, "9:00:00"));
        other.append(makeRecord(kCountdown, kNone, "9:00:00", "2026-12-20"));
        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("4"));
        settings.writeText(SettingKeys::kRingInterval, QStringLiteral("9"));
        settings.writeText(SettingKeys::kAnnouncePeriod, QStringLiteral("2"));

        // Twice: every reaction is safe to repeat.
        broadcastNotice(notice);
        broadcastNotice(notice);
        // The window handles each notice before the spy hears it. (The agent's own notices,
        // of its hot keys, are heard too.)
        const auto timesHeard = [&] {
            return std::count_if(heard.cbegin(), heard.cend(),
                                 [&](const QList<QVariant>& args) { return args.at(0).value<Notice>() == notice; });
        };
        QTRY_COMPARE(timesHeard(), 2);
        for (PlanKind kind : kAllPlanKinds)
            QCOMPARE(window.scheduler()->isArmed(kind), armed.contains(kind));
        QCOMPARE(window.announceMode(), readsSettings ? QStringLiteral("4") : QStringLiteral("3"));
        QCOMPARE(window.ringInterval(), readsSettings ? 9 : 0);
        QCOMPARE(window.announcePeriod(), readsSettings ? 2 : 1);
    }

    // The settings page shows which hot keys are registered once the agent has registered them
    // again, which a Wayland desktop's service answers at its own pace.
    void hotKeysRegisteredAgainAreAnnounced()
    {
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        NoticeListener listener;
        QSignalSpy heard(&listener, &NoticeListener::noticeReceived);
        broadcastNotice(Notice::Settings);
        QTRY_COMPARE(heard.count(), 2);
        QCOMPARE(heard.at(0).at(0).value<Notice>(), Notice::Settings);
        QCOMPARE(heard.at(1).at(0).value<Notice>(), Notice::HotKeysAnswered);
    }

    // Rows written without a notice (a notice lost, sqlite3, a backup put back) are planned all
    // the same; a table replaced by a rename is opened afresh.
    void tableChangedWithoutANoticeIsPlanned_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("row added") << false;
        QTest::newRow("file replaced") << true;
    }

    void tableChangedWithoutANoticeIsPlanned()
    {
        QFETCH(bool, replaced);
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QVERIFY(!window.scheduler()->isArmed(PlanKind::Launch));
        if (replaced) {
            const QString restored = m_dir.filePath(QStringLiteral("restored.tdb"));
            createPlanTableFile(restored);
            PlanTable(restored).append(makeRecord(kLaunch, kDaily, "9:00:00"));
            QVERIFY(::rename(QFile::encodeName(restored), QFile::encodeName(tablePath())) == 0);
        } else {
            PlanTable(tablePath()).append(makeRecord(kLaunch, kDaily, "9:00:00"));
        }
        QTRY_VERIFY(window.scheduler()->isArmed(PlanKind::Launch));
        QCOMPARE(window.scheduler()->nextWake(), QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0, 3)));
    }

    // Another program writes a reminder and a launch row in one transaction and sends only
    // 新建响铃: both are planned, the launch row at its own second.
    void rowsOfTwoKindsWithOneKindsNoticeAreBothPlanned()
    {
        createPlanTableFile(tablePath());
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        NoticeListener listener;
        QSignalSpy heard(&listener, &NoticeListener::noticeReceived);

        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {tablePath(), QStringLiteral("BEGIN; "
                                                  "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) "
                                                  "VALUES ('提醒', '无', '无', '9:30:00', '/a.mp3', '该起床了', '每天'); "
                                                  "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) "
                                                  "VALUES ('程序', '无', '无', '9:00:00', '/bin/true', '', '每天'); "
                                                  "COMMIT;")});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.exitCode(), 0);
        broadcastNotice(Notice::NewReminder);
        QTRY_COMPARE(heard.count(), 1);
        QTRY_VERIFY(window.scheduler()->isArmed(PlanKind::Launch));
        QVERIFY(window.scheduler()->isArmed(PlanKind::Reminder));
        QCOMPARE(window.scheduler()->nextWake(), QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0, 3)));
    }

    // The work-day boxes in config.ini, changed by hand or with their notice lost: the work-day
    // rows are planned by them all the same, from an absent file too.
    void workdaysChangedWithoutANoticeArePlanned()
    {
        createPlanTableFile(tablePath());
        PlanTable(tablePath()).append(makeRecord(kLaunch, kWorkday, "9:00:00", kNone, kNone, "/bin/true"));
        m_clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 30))); // a Monday
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        const QDateTime rowDue(QDate(2026, 12, 14), QTime(9, 0, 0, 3));
        QCOMPARE(window.scheduler()->nextWake(), rowDue);

        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        settings.writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("0"));
        QTRY_VERIFY(window.scheduler()->nextWake() > rowDue);
        settings.writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("1"));
        QTRY_COMPARE(window.scheduler()->nextWake(), rowDue);
    }

    // 稍后提醒: a one-off reminder due that many minutes after the agent's clock, planned at once
    // and announced to the configuration program; it rings in its second.
    void laterReminderIsWrittenPlannedAndAnnounced_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDateTime>("due");
        QTest::newRow("5 分钟, fractions cut") << QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0, 400)) << 5
                                             << QDateTime(QDate(2026, 12, 14), QTime(7, 5, 0));
        QTest::newRow("30 分钟 into the new year") << QDateTime(QDate(2026, 12, 31), QTime(23, 40, 10)) << 30
                                                << QDateTime(QDate(2027, 1, 1), QTime(0, 10, 10));
    }

    void laterReminderIsWrittenPlannedAndAnnounced()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, minutes);
        QFETCH(QDateTime, due);
        createPlanTableFile(tablePath());
        const PlanRecord daily = makeRecord(kLaunch, kDaily, "9:00:00");
        PlanTable(tablePath()).append(daily);
        m_clock.set(now);
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QVERIFY(!window.scheduler()->isArmed(PlanKind::Reminder));
        NoticeListener listener;
        QSignalSpy heard(&listener, &NoticeListener::noticeReceived);
        m_actions.calls.clear();

        const QString music = QStringLiteral("/音乐/起床.mp3");
        const QString text = QStringLiteral("该起床了\n快");
        window.remindLater(minutes, music, text);
        // Armed by the call itself, not only by its own notice coming back.
        QVERIFY(window.scheduler()->isArmed(PlanKind::Reminder));
        const QList<PlanRecord> rows = PlanTable(tablePath()).rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).content, daily.content);
        PlanRecord written = rows.at(1);
        written.id = 0;
        QCOMPARE(written, (PlanRecord{0, kReminder, kNone, TimeTexts::dateText(due.date()),
                                      TimeTexts::timeText(due.time()), music, text, kOnce}));
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(heard.at(0).at(0).value<Notice>(), Notice::Refresh);
        QVERIFY(window.messageBox().shownTexts().isEmpty());

        m_clock.set(due.addSecs(-1));
        window.scheduler()->tick();
        QVERIFY(m_actions.calls.isEmpty());
        m_clock.set(due);
        window.scheduler()->tick();
        QCOMPARE(m_actions.calls.size(), 1);
        QCOMPARE(m_actions.calls.at(0).action, QStringLiteral("reminder"));
        QCOMPARE(m_actions.calls.at(0).first, music);
        QCOMPARE(m_actions.calls.at(0).second, text);
        QCOMPARE(m_actions.calls.at(0).caption, std::optional(QStringLiteral("悦时电脑闹钟提醒：")));
        QCOMPARE(PlanTable(tablePath()).rows(), QList<PlanRecord>{rows.at(0)}); // fired once, gone
    }

    // The window has closed already: the user is told the reminder will not come back, and
    // nothing else is lost: the table keeps its rows and the plans run on.
    void laterReminderThatCannotBeWrittenIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the table refuses the row") << "refused";
        QTest::newRow("the table is gone") << "gone";
    }

    void laterReminderThatCannotBeWrittenIsReported()
    {
        QFETCH(QString, fault);
        createPlanTableFile(tablePath());
        PlanTable(tablePath()).append(makeRecord(kLaunch, kDaily, "9:00:00"));
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        NoticeListener listener;
        QSignalSpy heard(&listener, &NoticeListener::noticeReceived);
        if (fault == QLatin1String("gone")) {
            QVERIFY(QFile::remove(tablePath()));
        } else {
            // Writing fails as on a full disk, also for root, who may write read-only files.
            const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON myproject "
                                                  "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END;");
            QCOMPARE(QProcess::execute(QStringLiteral("sqlite3"), {tablePath(), refuse}), 0);
        }

        window.messageBox().setNextAnswer(QMessageBox::Ok);
        window.remindLater(10, QStringLiteral("/音乐/a.mp3"), QStringLiteral("开会"));
        QCOMPARE(window.messageBox().shownTexts().size(), 1);
        const QString shown = window.messageBox().shownTexts().first();
        QVERIFY2(shown.startsWith(QStringLiteral("无法保存稍后提醒，10 分钟后不会再次提醒。\n")), qPrintable(shown));
        QVERIFY2(shown.contains(fault == QLatin1String("gone") ? tablePath() : QStringLiteral("磁盘已满")),
                 qPrintable(shown));
        QVERIFY(window.scheduler()->isArmed(PlanKind::Launch));
        if (fault == QLatin1String("gone")) {
            QVERIFY(!QFile::exists(tablePath()));
        } else {
            const QList<PlanRecord> rows = PlanTable(tablePath()).rows();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0).kind, kLaunch);
        }
        // Nothing was saved, so nothing is announced: the marker comes alone. Meanwhile the
        // watcher may report the lost table once more.
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        // The marker is a notice the agent answers with none of its own.
        broadcastNotice(Notice::HotKeysAnswered);
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(heard.at(0).at(0).value<Notice>(), Notice::HotKeysAnswered);
    }

    // Without a registered hide/show key (here: no X11), 后台运行 says how to get the icon back,
    // and a second start of either program brings it back over the bus.
    void secondStartCallsTheIconBack()
    {
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        window.N3Click();
        QVERIFY(!window.tray().icon().isVisible());
        QVERIFY(window.messageBox().shownTexts().constLast().startsWith(
            QStringLiteral("软件将在后台运行，您可以随时可以呼出软件。")));
        QVERIFY(window.messageBox().shownTexts().constLast().contains(QStringLiteral("再次启动“悦时电脑闹钟”")));

        AgentService service(window);
        QVERIFY(service.publish());
        QVERIFY(claimAgentName());
        QCOMPARE(unregisteredAgentHotKeys(), (QStringList{"YinCang", "BaoShi"}));
        const QString why = QStringLiteral("桌面不支持");
        QCOMPARE(agentHotKeyProblems(),
                 (QMap<QString, QString>{{"YinCang", why}, {"BaoShi", why}}));
        callUpAgentIcon();
        QVERIFY(window.tray().icon().isVisible());
    }

    // What the desktop lacks is said once for the data folder, in one message, never where
    // it works; a lack told before is not told again beside a new one.
    void whatCannotWorkIsToldOnce_data()
    {
        QTest::addColumn<bool>("iconCanShow");
        QTest::addColumn<bool>("hotKeysCanWork");
        QTest::addColumn<bool>("trayToldBefore");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("notSaid");

        // The remedy of the desktop at hand (set below): Xfce's, not GNOME's.
        const QString tray = QStringLiteral("状态托盘插件");
        const QString hotKeys = QStringLiteral("此桌面不提供全局热键");
        const QString trayIcon = QStringLiteral("请点击托盘图标");
        const QString startAgain = QStringLiteral("再次启动“悦时电脑闹钟”");
        QTest::newRow("all works") << true << true << false << QStringList() << QStringList();
        QTest::newRow("no tray") << false << true << false << QStringList{tray, startAgain}
                                 << QStringList{hotKeys, trayIcon};
        QTest::newRow("no hot keys") << true << false << false
                                     << QStringList{hotKeys, trayIcon, startAgain} << QStringList{tray};
        QTest::newRow("neither") << false << false << false << QStringList{tray, hotKeys, startAgain}
                                 << QStringList{trayIcon};
        QTest::newRow("no tray, told before") << false << true << true << QStringList() << QStringList();
        QTest::newRow("neither, the tray told before")
            << false << false << true << QStringList{hotKeys, startAgain} << QStringList{tray, trayIcon};
    }

    void whatCannotWorkIsToldOnce()
    {
        QFETCH(bool, iconCanShow);
        QFETCH(bool, hotKeysCanWork);
        QFETCH(bool, trayToldBefore);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);

        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        const auto restore = qScopeGuard([&] {
            if (desktop.isNull())
                qunsetenv("XDG_CURRENT_DESKTOP");
            else
                qputenv("XDG_CURRENT_DESKTOP", desktop);
        });
        QTemporaryDir data;
        if (trayToldBefore)
            QVERIFY(QFile(data.filePath(AgentWindow::kNoTrayMarkName)).open(QIODevice::WriteOnly));
        {
            AgentWindow window(m_dir.path(), data.path(), m_clock);
            window.messageBox().keepShownTexts();
            window.messageBox().setNextAnswer(QMessageBox::Ok);
            window.tellWhatCannotWork(iconCanShow, hotKeysCanWork);
            const QStringList shown = window.messageBox().shownTexts();
            QCOMPARE(shown.size(), said.isEmpty() ? 0 : 1);
            for (const QString& text : said)
                QVERIFY2(shown.constFirst().contains(text), qPrintable(text));
            for (const QString& text : notSaid)
                QVERIFY2(shown.isEmpty() || !shown.constFirst().contains(text), qPrintable(text));
            QCOMPARE(QFile::exists(data.filePath(AgentWindow::kNoTrayMarkName)),
                     !iconCanShow || trayToldBefore);
            QCOMPARE(QFile::exists(data.filePath(AgentWindow::kNoHotKeysMarkName)), !hotKeysCanWork);
        }
        AgentWindow next(m_dir.path(), data.path(), m_clock);
        next.messageBox().keepShownTexts();
        next.tellWhatCannotWork(iconCanShow, hotKeysCanWork);
        QVERIFY(next.messageBox().shownTexts().isEmpty());
    }

    // 退出 ends the agent although a window that refuses to close (the reminder window) is on
    // screen, and nothing fires after it.
    void exitEndsTheAgentWhateverWindowsAreOpen()
    {
        createPlanTableFile(tablePath());
        PlanTable(tablePath()).append(makeRecord(kReminder, kDaily, "9:00:00"));
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QVERIFY(window.scheduler()->nextWake().isValid());
        RefusingWindow reminder;
        reminder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reminder));
        window.messageBox().setNextAnswer(QMessageBox::Yes);
        QTimer::singleShot(0, &window, &AgentWindow::N8Click);
        // Should the loop not end, this ends it with another code.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.scheduler()->nextWake().isValid());
        QVERIFY(!window.scheduler()->isArmed(PlanKind::Reminder));
    }

    void announceItemSwitchesThePeriod_data()
    {
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("balloons on") << "3" << true;
        QTest::newRow("announcement off") << "4" << false;
    }

    void announceItemSwitchesThePeriod()
    {
        QFETCH(QString, storedMode);
        QFETCH(bool, ticked);
        createPlanTableFile(tablePath());
        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        settings.writeText(SettingKeys::kAnnounceMode, storedMode);
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QCOMPARE(window.tray().announce->isChecked(), ticked);

        for (bool on : {!ticked, ticked}) {
            window.tray().announce->trigger();
            QCOMPARE(window.tray().announce->isChecked(), on);
            QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), on ? QStringLiteral("1") : QStringLiteral("4"));
            QCOMPARE(window.announcePeriod(), on ? 1 : 4);
            QCOMPARE(window.announceMode(), storedMode); // the running mode stays until 重新设置
        }
    }

    // The items and the first hot key that reach the configuration program, against a stand-in
    // for it on the session bus and a stand-in yueshi in the agent's folder.
    void handlesOnTheConfigurationProgram_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<bool>("configRunning");
        QTest::addColumn<QStringList>("answers"); // Ok, Yes, No
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("iconVisible");
        QTest::addColumn<bool>("quits");
        const QString background = QStringLiteral("软件将在后台运行，您可以随时可以呼出软件。");
        const QString hotKey = QStringLiteral("软件将在后台运行，您可以随时按ctrl+F3呼出软件。");
        const QString exit = QStringLiteral("退出悦时电脑闹钟，您设置的计划将无法执行，确定要退出吗?");
        QTest::newRow("主界面, not running") << "N1" << false << QStringList{} << QStringList{} << false << true << true << false;
        QTest::newRow("主界面, running") << "N1" << true << QStringList{} << QStringList{} << false << false << true << false;
        QTest::newRow("后台运行") << "N3" << true << QStringList{"Ok"} << QStringList{background} << true << false << false << false;
        QTest::newRow("hot key, icon shown") << "hotkey" << true << QStringList{"Ok"} << QStringList{hotKey} << true << false << false << false;
        QTest::newRow("hot key, in the background") << "hidden hotkey" << false << QStringList{} << QStringList{} << false << true << true << false;
        QTest::newRow("退出, no") << "N8" << true << QStringList{"No"} << QStringList{exit} << false << false << true << false;
        QTest::newRow("退出, yes") << "N8" << true << QStringList{"Yes"} << QStringList{exit} << true << false << true << true;
    }

    void handlesOnTheConfigurationProgram()
    {
        QFETCH(QString, handle);
        QFETCH(bool, configRunning);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, shown);
        QFETCH(bool, closed);
        QFETCH(bool, started);
        QFETCH(bool, iconVisible);
        QFETCH(bool, quits);

        createPlanTableFile(tablePath());
        const QString startedMarker = m_dir.filePath(QStringLiteral("started.txt"));
        const QString closeLog = m_dir.filePath(QStringLiteral("close.log"));
        QFile::remove(startedMarker);
        QFile::remove(closeLog);
        QFile stub(m_dir.filePath(QStringLiteral("yueshi")));
        QVERIFY(stub.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stub.write("#!/bin/sh\ntouch '" + QFile::encodeName(startedMarker) + "'\n");
        stub.close();
        stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);

        QProcess config;
        if (configRunning) {
            config.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(YUESHI_TESTS_DIR "/support/fake_config_service.py"), closeLog});
            QTRY_VERIFY(configProgramRunning());
        }

        AgentWindow window(m_dir.path(), m_clock);

        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QSignalSpy quit(&window, &AgentWindow::quitRequested);
        for (const QString& answer : answers)
            window.messageBox().setNextAnswer(answer == QLatin1String("Ok") ? QMessageBox::Ok
                                              : answer == QLatin1String("Yes") ? QMessageBox::Yes
                                                                               : QMessageBox::No);
        if (handle == QLatin1String("N1"))
            window.tray().mainWindow->trigger();
        else if (handle == QLatin1String("N3"))
            window.tray().background->trigger();
        else if (handle == QLatin1String("N8"))
            window.tray().exit->trigger();
        else {
            if (handle.startsWith(QLatin1String("hidden")))
                window.tray().icon().hide();
            window.WMHotKey(GlobalHotKeys::Id::HideOrCallUp);
        }

        // Without X11 no hot key is registered, and a paragraph on getting the icon back follows
        // the text of 后台运行 (secondStartCallsTheIconBack reads it).
        QStringList firstParagraphs;
        for (const QString& text : window.messageBox().shownTexts())
            firstParagraphs << text.section(QStringLiteral("\n\n"), 0, 0);
        QCOMPARE(firstParagraphs, shown);
        QCOMPARE(window.tray().icon().isVisible(), iconVisible);
        QCOMPARE(quit.count(), quits ? 1 : 0);
        if (started)
            QTRY_VERIFY(QFile::exists(startedMarker));
        if (closed)
            QTRY_VERIFY(config.state() == QProcess::NotRunning);
        if (configRunning) {
            // Whatever was to arrive has: a stand-in that was not closed still answers.
            QCOMPARE(configProgramRunning(), !closed);
            QFile log(closeLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            QCOMPARE(log.readAll().contains("Close"), closed);
            config.kill();
            config.waitForFinished();
        }
        QCOMPARE(QFile::exists(startedMarker), started);
    }

    void mainWindowItemReportsAMissingProgram()
    {
        createPlanTableFile(tablePath());
        QFile::remove(m_dir.filePath(QStringLiteral("yueshi")));
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        window.tray().mainWindow->trigger();
        QCOMPARE(window.messageBox().shownTexts(), QStringList{QStringLiteral("没有找到文件")});
    }

    void announcementFollowsTheSettingsAndTheTray()
    {
        struct : ClipSpeaker {
            void speak(const QStringList& clips) override { spoken << clips; }
            QList<QStringList> spoken;
        } speaker;
        struct : Balloon {
            void show(const QString&, const QString&) override {}
        } balloon;
        createPlanTableFile(tablePath());
        SettingsFile settings(m_dir.filePath(QStringLiteral("config.ini")));
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("4"));
        settings.writeText(SettingKeys::kAnnouncePeriod, QStringLiteral("3"));
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        TimeAnnouncer announcer(m_clock, speaker, balloon, [] { return true; });
        window.attachAnnouncer(announcer);
        QVERIFY(window.start(m_actions));
        QVERIFY(!announcer.isActive());
        QCOMPARE(announcer.period(), 3);

        window.tray().announce->trigger(); // 整点报时 on: every full hour
        QCOMPARE(announcer.period(), 1);
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("2"));
        window.handleNotice(Notice::Settings);
        QVERIFY(announcer.isActive());
        QCOMPARE(announcer.mode(), QStringLiteral("2"));
        QVERIFY(announcer.nextWake().isValid());

        // Switched off in the tray the timer runs on, but with no alarm to wake the agent.
        window.tray().announce->trigger();
        QCOMPARE(announcer.period(), 4);
        QVERIFY(announcer.isActive());
        QVERIFY(!announcer.nextWake().isValid());
        window.tray().announce->trigger();
        QVERIFY(announcer.nextWake().isValid());

        window.tray().speak->trigger();
        window.WMHotKey(GlobalHotKeys::Id::SpeakTime);
        QCOMPARE(speaker.spoken.size(), 2); // 7:00 on the test's clock
        QCOMPARE(speaker.spoken.first(), (QStringList{"am0wav", "7wav", "POINTwav"}));
    }

    void speakingHandles()
    {
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QSignalSpy speak(&window, &AgentWindow::speakRequested);
        window.tray().speak->trigger();
        window.WMHotKey(GlobalHotKeys::Id::SpeakTime);
        QCOMPARE(speak.count(), 2);
    }

    void tableLostWhileRunningIsReportedAndTheAgentGoesOn()
    {
        createPlanTableFile(tablePath());
        AgentWindow window(m_dir.path(), m_clock);
        window.messageBox().keepShownTexts();
        QVERIFY(window.start(m_actions));
        QFile::remove(tablePath());
        window.messageBox().setNextAnswer(QMessageBox::Ok);
        window.handleNotice(Notice::Refresh);
        QCOMPARE(window.messageBox().shownTexts().size(), 1);
        QVERIFY(window.messageBox().shownTexts().first().contains(tablePath()));
        QVERIFY(!QFile::exists(tablePath()));
    }

    // The icon is built from raw pixels embedded by the build: every size there, and drawn.
    void programIconHasItsSizes()
    {
        const QIcon icon = agentIcon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        const QImage image = icon.pixmap(64, 64).toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);       // transparent corner
        QCOMPARE(qAlpha(image.pixel(32, 32)), 255);   // opaque middle
    }
};

QTEST_MAIN(TestAgentWindow)
#include "tst_agent_window.moc"
