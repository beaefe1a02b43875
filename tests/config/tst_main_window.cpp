/*
 * Tests the configuration main window end to end through ConfigWindowFixture. The fixture supplies
 * a plan table, a settings file, a clock the test can move, a message-box recorder that returns
 * queued answers, and a log of notices sent to the agent. Now is Monday 2011-1-31 23:59:57, three
 * seconds before midnight, so that start-up presets and countdowns cross into the next day. Tests
 * drive the widgets by object name: they click buttons, select list lines and switch pages. Then
 * they check list texts, labels, table rows, shown messages and notices.
 */
#include "config_window_fixture.h"
#include "countdown_page.h"
#include "page_control.h"
#include "plan_list_menu.h"
#include "settings_keys.h"
#include "watched_file.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>

using namespace PlanTexts;

// The main window: start-up, the lists and counters, the countdown monitor, deletion and
// clearing, the pop-up menu and the switching between lists and editors.
class TestMainWindow : public QObject
{
    Q_OBJECT

    const QDateTime m_now{QDate(2011, 1, 31), QTime(23, 59, 57)};

private slots:
    // Each layout is tried with and without music paths saved on the data folder by an earlier
    // run.
    void startUpPresetsPanelsAndEditors_data()
    {
        QTest::addColumn<FolderLayout>("layout");
        QTest::addColumn<bool>("savedOnDataFolder");
        QTest::newRow("portable") << FolderLayout::Portable << false;
        QTest::newRow("portable, music saved before") << FolderLayout::Portable << true;
        QTest::newRow("installed") << FolderLayout::Installed << false;
        // An earlier version built the default music on the data folder, where nothing ships.
        QTest::newRow("installed, music saved on the data folder before") << FolderLayout::Installed << true;
    }

    void startUpPresetsPanelsAndEditors()
    {
        QFETCH(FolderLayout, layout);
        QFETCH(bool, savedOnDataFolder);
        // The fixture is built on m_now and the chosen layout; settings written before open() are
        // read during start-up.
        ConfigWindowFixture f(m_now, layout);
        // The saved paths point into the data folder; the expected editor texts below point into
        // f.folder() in every row.
        if (savedOnDataFolder) {
            const QDir data(f.dataFolder());
            f.settings().writeText(SettingKeys::kAlarmMusic, data.filePath(QStringLiteral("sound/爱的纪念.mp3")));
            f.settings().writeText(SettingKeys::kCountdownMusic, data.filePath(QStringLiteral("sound/爱的纪念.wma")));
        }
        // The key is present but empty: Memo2_1 stays empty instead of getting a default. Memo9_1
        // still shows a text, although its key is never written.
        f.settings().writeText(SettingKeys::kAlarmText, QString()); // present but empty
        f.settings().writeText(SettingKeys::kShutdownDelay, QStringLiteral("45"));
        f.settings().writeText(SettingKeys::kCountdownHours, QStringLiteral("2"));
        // open() runs start-up: it reads settings and the table, fills the panels and presets the
        // editors.
        QVERIFY(f.open());

        QCOMPARE(f.window().windowTitle(), QStringLiteral("悦时电脑闹钟 6.4.1"));
        // The classic size, larger where the fonts need it for a page; the user cannot resize it.
        QCOMPARE(f.window().size(), QSize(654, 444).expandedTo(f.window().minimumSizeHint()));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(f.window().minimumSize(), f.window().maximumSize());
        // Label4 shows 1 day of use, and HaveUsed holds the day before now, 2011-1-30.
        QCOMPARE(f.find<QLabel>("Label4")->text(), QStringLiteral("1"));
        QCOMPARE(f.settings().readText(SettingKeys::kHaveUsed), QStringLiteral("2011-1-30"));
        QCOMPARE(f.find<QLabel>("Label6")->text(), QStringLiteral("今天是：2011年01月31日 星期一"));
        // Only the start is compared; the uptime depends on the machine.
        QVERIFY(f.find<QLabel>("LabelStatus_1")->text().startsWith(QStringLiteral("23:59:57         开机运行了：")));
        QCOMPARE(f.window().pageControl()->currentIndex(), 0);

        // Five seconds later is tomorrow's 0:00:02, while the dates stay today.
        for (const char* picker : {"DateTimePicker2_1", "DateTimePicker3_1", "DateTimePicker4_1"})
            QCOMPARE(f.find<QTimeEdit>(picker)->time(), QTime(0, 0, 2));
        // Now + 5 s is 0:00:02 on Feb 1, but the date pickers still show Jan 31.
        for (const char* picker : {"DateTimePicker2_2", "DateTimePicker3_2", "DateTimePicker4_2"})
            QCOMPARE(f.find<QDateEdit>(picker)->date(), QDate(2011, 1, 31));
        // The weekday boxes show Monday's 一 and start disabled; the monthly boxes show today's
        // 31号.
        for (const char* box : {"ComboBox2_1", "ComboBox3_1", "ComboBox4_1"}) {
            QCOMPARE(f.find<QComboBox>(box)->currentText(), QStringLiteral("一"));
            QVERIFY(!f.find<QComboBox>(box)->isEnabled());
        }
        for (const char* box : {"ComboBox2_2", "ComboBox3_2", "ComboBox4_2"})
            QCOMPARE(f.find<QComboBox>(box)->currentText(), QStringLiteral("31号"));

        QCOMPARE(f.find<QLineEdit>("Edit2_1")->text(), QDir(f.folder()).filePath(QStringLiteral("sound/爱的纪念.mp3")));
        QCOMPARE(f.find<QPlainTextEdit>("Memo2_1")->toPlainText(), QString());
        // ComboBox4_3 takes the saved shutdown delay of 45, and ComboBox9_2 the saved countdown
        // hours of 2.
        QCOMPARE(f.find<QComboBox>("ComboBox4_3")->currentText(), QStringLiteral("45"));
        QCOMPARE(f.find<QLineEdit>("Edit3_1")->text(), QString());
        QCOMPARE(f.find<QLineEdit>("Edit9_1")->text(), QDir(f.folder()).filePath(QStringLiteral("sound/爱的纪念.wma")));
        QCOMPARE(f.find<QPlainTextEdit>("Memo9_1")->toPlainText(), QStringLiteral("收菜了，菜要给偷完了！"));
        QCOMPARE(f.find<QComboBox>("ComboBox9_1")->currentText(), QStringLiteral("0"));
        QCOMPARE(f.find<QComboBox>("ComboBox9_2")->currentText(), QStringLiteral("2"));

        // With no plans and no selection, every modify, delete and clear button starts disabled.
        for (const char* button : {"NaoZhong_XiuGai", "NaoZhong_ShanChu", "NaoZhong_QingKong", "GuanJi_XiuGai",
                                   "GuanJi_ShanChu", "GuanJi_QingKong", "DaKai_XiuGai", "DaKai_ShanChu",
                                   "DaKai_QingKong", "Dao_ShanChu", "Dao_QingKong"})
            QVERIFY2(!f.find<QPushButton>(button)->isEnabled(), button);
        QVERIFY(!f.find<QWidget>("Panel_naoguanli")->isHidden());
        // There are no countdown plans, so the monitor timer is not running.
        QVERIFY(!f.window().countdownPage()->monitor()->isActive());
        QVERIFY(f.messages().shown().isEmpty());
    }

    // A table file holding bytes that are not a plan table makes open() fail after one 程序终止
    // message.
    void unreadableTableEndsTheProgram()
    {
        ConfigWindowFixture f(m_now);
        QFile file(f.tablePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a plan table");
        file.close();
        f.create();
        // The answer is queued before open(), which is where the message is shown.
        f.messages().setNextAnswer(QMessageBox::Ok);
        QVERIFY(!f.open());
        using Shown = ConfigMessageBox::Shown;
        QCOMPARE(f.messages().shown(), (QList<Shown>{{ConfigMessageBox::Kind::Plain, QStringLiteral("程序终止"),
                                                      QStringLiteral("无法打开计划文件！请重新安装计划文件。")}}));
        QFile check(f.tablePath());
        QVERIFY(check.open(QIODevice::ReadOnly));
        // The bad file is left byte for byte as it was.
        QCOMPARE(check.readAll(), QByteArray("not a plan table"));
    }

    // Told apart from a missing table: the folder where plans and settings go is not there.
    void unusableDataFolderEndsTheProgram()
    {
        // Deleting the installed layout's data folder leads to its own message, which names the
        // folder.
        ConfigWindowFixture f(m_now, FolderLayout::Installed);
        QVERIFY(QDir(f.dataFolder()).removeRecursively());
        f.create();
        f.messages().setNextAnswer(QMessageBox::Ok);
        QVERIFY(!f.open());
        using Shown = ConfigMessageBox::Shown;
        QCOMPARE(f.messages().shown(),
                 (QList<Shown>{{ConfigMessageBox::Kind::Plain, QStringLiteral("程序终止"),
                                QStringLiteral("无法创建数据文件夹 %1，计划和设置无法保存。请检查其上级文件夹的权限。")
                                    .arg(f.dataFolder())}}));
        // The program ends before writing anything, so not even the folder is created again.
        QVERIFY(!QFileInfo::exists(f.dataFolder())); // not even the day of first use was written
    }

    void startUpListsCountsAndKeepsWhatItCannotRead()
    {
        ConfigWindowFixture f(m_now);
        // The 23:00:00 countdown from today is almost an hour past, beyond the catch-up, so
        // start-up deletes it.
        f.table().append(makeRecord(kCountdown, kNone, "23:00:00", "2011-1-31")); // past: deleted
        f.table().append(makeRecord(kReminder, kDaily, "7:00:00", kNone, kNone, "/m/a.mp3", "起床"));
        // The date is in a form that can't be read: the countdown is kept and listed with "?".
        f.table().append(makeRecord(kCountdown, kNone, "8:00:00", "1/31/2011", kNone, "/m/c.wma", "看不懂"));
        // 0:00:07 tomorrow is 10 s after 23:59:57.
        f.table().append(makeRecord(kCountdown, kNone, "0:00:07", "2011-2-1", kNone, "/m/c.wma", "十秒"));
        f.table().append(makeRecord(kShutdown, kWorkday, "22:00:00", kNone, kNone, kNone, "abc"));
        // The foreign kind 其它 stays in the table but is listed nowhere. Six rows minus the deleted
        // countdown leaves five.
        f.table().append(makeRecord(QStringLiteral("其它"), kDaily, "7:00:00"));
        QVERIFY(f.open());

        QCOMPARE(f.listTexts("ListView", 1), QStringList{"起床"});
        QCOMPARE(f.listTexts("ListView_GuanJi", 1), QStringList{"abc"});
        QCOMPARE(f.listTexts("ListView_DaKai", 0), QStringList{});
        QCOMPARE(f.listTexts("ListView_Dao", 0), (QStringList{"看不懂", "十秒"}));
        QCOMPARE(f.listTexts("ListView_Dao", 4), (QStringList{"?", "10"}));
        QCOMPARE(f.table().rowCount(), 5);
        QCOMPARE(f.find<QLabel>("Label7")->text(), QStringLiteral("共有4个任务正在进行"));
        QCOMPARE(f.find<QLabel>("Label8")->text(), QStringLiteral("其中有1个是闹钟任务"));
        QCOMPARE(f.find<QLabel>("Label9")->text(), QStringLiteral("1个是定时关机任务"));
        QCOMPARE(f.find<QLabel>("Label10")->text(), QStringLiteral("0个是定时打开任务"));
        QCOMPARE(f.find<QLabel>("Label11")->text(), QStringLiteral("2个是倒计时提醒任务"));
        // A clear button is enabled only when its list has rows; the launch list is empty.
        QVERIFY(f.find<QPushButton>("NaoZhong_QingKong")->isEnabled());
        QVERIFY(f.find<QPushButton>("GuanJi_QingKong")->isEnabled());
        QVERIFY(!f.find<QPushButton>("DaKai_QingKong")->isEnabled());
        QVERIFY(f.find<QPushButton>("Dao_QingKong")->isEnabled());
        // With countdowns listed, the monitor runs.
        QVERIFY(f.window().countdownPage()->monitor()->isActive());
        QVERIFY(f.notices().isEmpty()); // the start-up deletion is not announced
    }

    // The agent deletes a one-off alarm once it rang; others may add rows: the lists and the
    // counters follow the table without a notice.
    void listsFollowTheTableChangedElsewhere()
    {
        ConfigWindowFixture f(m_now);
        // The table is changed directly, as another process would change it, after the window has
        // opened.
        const qint64 rang = f.table().append(makeRecord(kReminder, kOnce, "7:00:00", "2011-2-1", kNone, "/m/a.mp3", "响过了"));
        QVERIFY(f.open());
        QCOMPARE(f.listTexts("ListView", 1), QStringList{"响过了"});
        QVERIFY(f.table().remove(rang));
        // QTRY_COMPARE waits because the window reacts to the file change through the event loop,
        // not at once.
        QTRY_COMPARE(f.find<QLabel>("Label7")->text(), QStringLiteral("共有0个任务正在进行"));
        QCOMPARE(f.listTexts("ListView", 1), QStringList{});
        f.table().append(makeRecord(kLaunch, kDaily, "9:00:00", kNone, kNone, "/usr/bin/true", "打开"));
        // A row added from outside shows up the same way; only its count of lines is compared.
        QTRY_COMPARE(f.listTexts("ListView_DaKai", 1).size(), 1);
        QCOMPARE(f.find<QLabel>("Label10")->text(), QStringLiteral("1个是定时打开任务"));
    }

    // The agent's 稍后提醒 writes a row and says 刷新: the lists follow on the notice alone,
    // without waiting for the file watcher (silenced here).
    void listsFollowTheAgentsRefreshNotice()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // The WatchedFile child is what reports file changes; blocking its signals leaves the
        // notice as the only trigger.
        auto* watcher = f.window().findChild<WatchedFile*>();
        QVERIFY(watcher);
        const QSignalBlocker silenced(watcher);
        f.table().append(makeRecord(kReminder, kOnce, "0:04:57", "2011-2-1", kNone, "/m/a.mp3", "稍后"));
        // broadcastNotice sends the same 刷新 notice the agent sends.
        broadcastNotice(Notice::Refresh);
        QTRY_COMPARE(f.listTexts("ListView", 1), QStringList{"稍后"});
        QCOMPARE(f.find<QLabel>("Label8")->text(), QStringLiteral("其中有1个是闹钟任务"));
    }

    void monitorCountsDownAndReloadsAfterMinusOne()
    {
        ConfigWindowFixture f(m_now);
        // 23:59:58 is 1 s away and 0:00:57 is 60 s away, shown as 1 and 60.
        f.table().append(makeRecord(kCountdown, kNone, "23:59:58", "2011-1-31", kNone, "/m/c.wma", "一秒"));
        f.table().append(makeRecord(kCountdown, kNone, "0:00:57", "2011-2-1", kNone, "/m/c.wma", "一分"));
        QVERIFY(f.open());
        CountdownPage* page = f.window().countdownPage();
        QCOMPARE(f.listTexts("ListView_Dao", 4), (QStringList{"1", "60"}));

        // The clock and the tick move together: 1 becomes 0 and 60 becomes 59.
        f.clock.advanceSeconds(1);
        page->tickMonitor();
        QCOMPARE(f.listTexts("ListView_Dao", 4), (QStringList{"0", "59"}));

        // Meanwhile the agent deleted nothing but the clock ran a little ahead of the ticks.
        f.clock.advanceSeconds(2);
        page->tickMonitor();
        QCOMPARE(f.listTexts("ListView_Dao", 0), QStringList{"一分"});
        QCOMPARE(f.listTexts("ListView_Dao", 4), QStringList{"57"});
        // Due for 2 s: the agent's to fire, late if its tick was late, and to delete.
        QCOMPARE(f.table().rowCount(), 2);
        QCOMPARE(f.find<QLabel>("Label11")->text(), QStringLiteral("1个是倒计时提醒任务"));
        QVERIFY(page->monitor()->isActive());
    }

    // Countdowns have no modify button, so their row leaves it empty. page is the tab index of the
    // kind's list.
    void deletingTheSelectedPlan_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("deleteButton");
        QTest::addColumn<QString>("modifyButton");
        QTest::addColumn<int>("page");
        QTest::newRow("alarm") << "ListView" << "NaoZhong_ShanChu" << "NaoZhong_XiuGai" << 1;
        QTest::newRow("shutdown") << "ListView_GuanJi" << "GuanJi_ShanChu" << "GuanJi_XiuGai" << 2;
        QTest::newRow("launch") << "ListView_DaKai" << "DaKai_ShanChu" << "DaKai_XiuGai" << 3;
        QTest::newRow("countdown") << "ListView_Dao" << "Dao_ShanChu" << "" << 4;
    }

    void deletingTheSelectedPlan()
    {
        QFETCH(QString, list);
        QFETCH(QString, deleteButton);
        QFETCH(QString, modifyButton);
        QFETCH(int, page);
        ConfigWindowFixture f(m_now);
        const QString kinds[] = {kReminder, kShutdown, kLaunch, kCountdown};
        for (const QString& kind : kinds)
            f.table().append(makeRecord(kind, kind == kCountdown ? kNone : kDaily, "9:00:00", "2011-2-2"));
        const QString kind = kinds[page - 1];
        f.table().append(makeRecord(kind, kind == kCountdown ? kNone : kDaily, "10:00:00", "2011-2-2"));
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(page);
        auto* view = f.find<QTreeWidget>(list);
        // Countdown lines hold their time in column 2; the other kinds hold it in column 4.
        const int timeColumn = kind == kCountdown ? 2 : 4;

        // Nothing selected.
        f.messages().setNextAnswer(QMessageBox::Ok);
        // The pop-up menu's delete with nothing selected shows an Error message instead of a
        // question.
        f.window().popupMenu()->deleteAction()->trigger();
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Error);
        QCOMPARE(f.messages().shown().last().text,
                 QStringLiteral("还没有选择计划，无法删除！请选择一个要删除的计划，然后单击“删除”按钮。"));

        // Selecting a line enables the delete button and, where one exists, the modify button.
        view->setCurrentItem(view->topLevelItem(1));
        QVERIFY(f.find<QPushButton>(deleteButton)->isEnabled());
        if (!modifyButton.isEmpty())
            QVERIFY(f.find<QPushButton>(modifyButton)->isEnabled());

        // No keeps everything.
        f.messages().setNextAnswer(QMessageBox::No);
        f.click(deleteButton);
        QCOMPARE(f.messages().shown().last().text, QStringLiteral("你确定要删除此计划吗？"));
        QCOMPARE(f.table().rowCount(), 5);
        QVERIFY(f.notices().isEmpty());

        // Yes removes the row, rebuilds the list and sends one 刷新. The buttons turn off because
        // the selection is gone.
        f.messages().setNextAnswer(QMessageBox::Yes);
        f.click(deleteButton);
        QCOMPARE(f.table().rowCount(), 4);
        QCOMPARE(f.listTexts(list, timeColumn), QStringList{"9:00:00"});
        QCOMPARE(f.notices(), QStringList{"刷新"});
        QVERIFY(!f.find<QPushButton>(deleteButton)->isEnabled());
        if (!modifyButton.isEmpty())
            QVERIFY(!f.find<QPushButton>(modifyButton)->isEnabled());
        QCOMPARE(f.find<QLabel>("Label7")->text(), QStringLiteral("共有4个任务正在进行"));
    }

    void deletingARowAlreadyGoneSaysNothing()
    {
        ConfigWindowFixture f(m_now);
        // The one-off plan is removed from the table after it was selected, so the click finds no
        // row to delete.
        const qint64 id = f.table().append(makeRecord(kReminder, kOnce, "9:00:00", "2011-2-2"));
        QVERIFY(f.open());
        auto* view = f.find<QTreeWidget>("ListView");
        view->setCurrentItem(view->topLevelItem(0));
        f.table().remove(id); // the agent fired it meanwhile
        f.click(QStringLiteral("NaoZhong_ShanChu"));
        // The deletion ends quietly: no question, no message, no notice.
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(f.notices().isEmpty());
    }

    void deletionFindsItsRowAfterAReloadUnderTheQuestion_data()
    {
        QTest::addColumn<bool>("rowGoesMeanwhile");
        QTest::newRow("row still there") << false;
        QTest::newRow("row gone meanwhile") << true;
    }

    // The countdown monitor rebuilds the lists while the question waits for the user: the
    // line that was selected is freed, and its memory may hold another plan's line by then.
    void deletionFindsItsRowAfterAReloadUnderTheQuestion()
    {
        // In both rows the deletion has to find its plan by id after the lists were rebuilt, not
        // through the freed list line.
        QFETCH(bool, rowGoesMeanwhile);
        ConfigWindowFixture f(m_now);
        const qint64 first = f.table().append(makeRecord(kReminder, kOnce, "9:00:00", "2011-2-2"));
        const qint64 second = f.table().append(makeRecord(kReminder, kDaily, "10:00:00"));
        // This countdown has 0 s left at open, so the next tick takes it to -1 and the monitor
        // rebuilds every list.
        f.table().append(makeRecord(kCountdown, kNone, "23:59:57", "2011-1-31")); // ends now
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(1);
        auto* view = f.find<QTreeWidget>("ListView");
        view->setCurrentItem(view->topLevelItem(0));

        QString asked;
        // The callback runs while the question is still open, so the reload happens under the
        // pending answer.
        f.whenMessageBoxShown([&](QMessageBox* box) {
            asked = box->text();
            f.clock.advanceSeconds(1);
            // Waits until the monitor's reload has emptied the countdown list, which shows the
            // rebuild has happened.
            QTRY_COMPARE(f.find<QTreeWidget>("ListView_Dao")->topLevelItemCount(), 0);
            if (rowGoesMeanwhile) {
                f.table().remove(first); // the agent fired the one-off plan
                // An Ok is queued for the message that follows when the row is already gone.
                f.messages().setNextAnswer(QMessageBox::Ok);
            }
            f.answer(box, QMessageBox::Yes);
        });
        f.click(QStringLiteral("NaoZhong_ShanChu"));
        QCOMPARE(asked, QStringLiteral("你确定要删除此计划吗？"));

        // Either way the first plan is gone and the second is untouched.
        QCOMPARE(f.table().find(first), std::nullopt);
        QVERIFY(f.table().find(second));
        QCOMPARE(f.listTexts("ListView", 4), QStringList{"10:00:00"});
        if (rowGoesMeanwhile) {
            QCOMPARE(f.messages().shown().last().text, QStringLiteral("该计划已不存在。"));
            QVERIFY(f.notices().isEmpty());
        } else {
            // When the row still existed, only the question was shown and a single 刷新 went to the
            // agent.
            QCOMPARE(f.messages().shownTexts(), QStringList{"你确定要删除此计划吗？"});
            QCOMPARE(f.notices(), QStringList{"刷新"});
        }
    }

    void clearingRemovesOnlyTheTabsKind_data()
    {
        QTest::addColumn<QString>("clearButton");
        QTest::addColumn<QString>("kind");
        QTest::newRow("alarm") << "NaoZhong_QingKong" << kReminder;
        QTest::newRow("shutdown") << "GuanJi_QingKong" << kShutdown;
        QTest::newRow("launch") << "DaKai_QingKong" << kLaunch;
        QTest::newRow("countdown") << "Dao_QingKong" << kCountdown;
    }

    void clearingRemovesOnlyTheTabsKind()
    {
        QFETCH(QString, clearButton);
        QFETCH(QString, kind);
        ConfigWindowFixture f(m_now);
        // Two rows of each kind give eight rows; a clear should leave six.
        for (const QString& k : {kReminder, kShutdown, kLaunch, kCountdown, kReminder, kShutdown, kLaunch, kCountdown})
            f.table().append(makeRecord(k, k == kCountdown ? kNone : kDaily, "9:00:00", "2011-2-2"));
        QVERIFY(f.open());

        f.messages().setNextAnswer(QMessageBox::No);
        f.click(clearButton);
        // With No, the clear question is shown and all eight rows stay.
        QCOMPARE(f.messages().shownTexts(), QStringList{"清空将不可恢复,您确认要清空吗？"});
        QCOMPARE(f.table().rowCount(), 8);

        f.messages().setNextAnswer(QMessageBox::Yes);
        f.click(clearButton);
        QCOMPARE(f.table().rowCount(), 6);
        // Only the kind of this tab is gone; the counter drops to 6.
        QVERIFY(!f.table().kindsPresent().contains(kind));
        QCOMPARE(f.notices(), QStringList{"刷新"});
        QCOMPARE(f.find<QLabel>("Label7")->text(), QStringLiteral("共有6个任务正在进行"));
        // Still enabled: a second click asks again, deletes nothing and still tells the agent.
        f.messages().setNextAnswer(QMessageBox::Yes);
        // The notice log holds one 刷新 even after the second click, so the assertion depends on how
        // the fixture collects notices.
        f.click(clearButton);
        QCOMPARE(f.table().rowCount(), 6);
        QCOMPARE(f.notices(), QStringList{"刷新"});
    }

    void popupMenuFollowsTheLastClickedList()
    {
        ConfigWindowFixture f(m_now);
        f.table().append(makeRecord(kReminder, kDaily, "9:00:00"));
        f.table().append(makeRecord(kCountdown, kNone, "9:00:00", "2011-2-2"));
        QVERIFY(f.open());
        QAction* edit = f.window().popupMenu()->editAction();
        QAction* remove = f.window().popupMenu()->deleteAction();
        // After start-up both actions are on and 编辑 is visible.
        QVERIFY(edit->isEnabled() && edit->isVisible() && remove->isEnabled());

        // Switches to the page, then clicks inside the list's viewport 5 px above its bottom edge;
        // that click is what the menu follows.
        const auto clickList = [&](int page, const char* list) {
            f.window().pageControl()->setCurrentIndex(page);
            QWidget* viewport = f.find<QTreeWidget>(list)->viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 5));
        };
        // On the countdown list 编辑 is hidden while 删除 stays enabled.
        clickList(4, "ListView_Dao");
        QVERIFY(!edit->isVisible());
        QVERIFY(remove->isEnabled());
        clickList(2, "ListView_GuanJi"); // empty: both off, 编辑 stays hidden
        QVERIFY(!edit->isEnabled() && !remove->isEnabled() && !edit->isVisible());
        clickList(1, "ListView");
        // Clicking the alarm list turns both actions back on and shows 编辑.
        QVERIFY(edit->isEnabled() && edit->isVisible() && remove->isEnabled());

        // 编辑 does nothing on the countdown tab.
        f.window().pageControl()->setCurrentIndex(4);
        edit->trigger();
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The program starts the agent, takes its bus name and loads its audio layer on this
    // signal: once, and only after the window was drawn as the active window.
    void settlingIsAnnouncedOnce()
    {
        ConfigWindowFixture f(m_now);
        f.create();
        // The spy counts settled emissions across start, show, page switches and repaints.
        QSignalSpy settled(&f.window(), &MainWindow::settled);
        QVERIFY(f.window().start());
        QCoreApplication::processEvents();
        // start() alone does not announce settling, even after events are processed.
        QCOMPARE(settled.count(), 0);
        f.window().show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QTRY_COMPARE(settled.count(), 1);
        // Later page switches and repaints must not announce it again.
        f.window().pageControl()->setCurrentIndex(6);
        f.window().repaint();
        QCoreApplication::processEvents();
        QCOMPARE(settled.count(), 1);
    }

    void editorsOpenAndReturn()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        const char* editors[] = {"Panel_naoxinjian", "Panel_guanjixinjian", "Panel_openxinjian", "Panel_daoxinjian"};
        const char* lists[] = {"Panel_naoguanli", "Panel_guanjiguanli", "Panel_openguanli", "Panel_daoguanli"};
        const char* backs[] = {"Button_naoquxiao", "Button_guanjiquxiao", "Button_openquxiao", "Button_daoquxiao"};
        // For each kind, its Button_Shou on the home page switches to that kind's tab with the
        // editor shown and the list hidden. The matching cancel button brings the list back.
        for (int i = 0; i < 4; ++i) {
            f.window().pageControl()->setCurrentIndex(0);
            f.click(QStringLiteral("Button_Shou%1").arg(i + 1));
            QCOMPARE(f.window().pageControl()->currentIndex(), i + 1);
            QVERIFY(f.find<QWidget>(editors[i])->isVisible());
            QVERIFY(f.find<QWidget>(lists[i])->isHidden());
            f.click(QString::fromLatin1(backs[i]));
            QVERIFY(f.find<QWidget>(lists[i])->isVisible());
        }

        // A press on the tab strip returns every page to its list; typed text stays.
        f.window().pageControl()->setCurrentIndex(1);
        f.click(QStringLiteral("NaoZhong_XinJian"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("未保存"));
        f.window().pageControl()->setCurrentIndex(4);
        f.click(QStringLiteral("Dao_XinJian"));
        auto* tab = f.find<QWidget>("TabSheet_guanji_Tab");
        // A right press on the tab strip does not switch pages, yet it returns every page to its
        // list.
        QTest::mouseClick(tab, Qt::RightButton, {}, tab->rect().center());
        for (const char* list : lists)
            QVERIFY(!f.find<QWidget>(list)->isHidden());
        // Going back to the list keeps what was typed in the editor.
        QCOMPARE(f.find<QPlainTextEdit>("Memo2_1")->toPlainText(), QStringLiteral("未保存"));
        // A left press on the same tab then switches to the shutdown page, index 2.
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        QCOMPARE(f.window().pageControl()->currentIndex(), 2);
    }

    void pageTabsAreATabListToAssistiveTechnology()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // The tab strip must show itself as a page tab list whose seven children are tabs named by
        // their captions.
        QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(f.find<QWidget>("TabStrip"));
        QVERIFY(strip);
        QCOMPARE(strip->role(), QAccessible::PageTabList);
        const QStringList captions{"首页", "闹钟", "定时关机", "定时打开", "倒计时", "计时器", "设置"};
        QCOMPARE(strip->childCount(), captions.size());
        for (int i = 0; i < strip->childCount(); ++i) {
            QAccessibleInterface* tab = strip->child(i);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), captions[i]);
            QCOMPARE(tab->parent(), strip);
            // Tabs are selectable but not checkable, which is what marks them as tabs rather than
            // toggle buttons.
            QVERIFY(tab->state().selectable);
            QVERIFY(!tab->state().checkable);
        }
        // Collects the indexes of the tabs reported as selected; exactly one should follow the
        // current page.
        const auto selectedTabs = [strip] {
            QList<int> selected;
            for (int i = 0; i < strip->childCount(); ++i) {
                if (strip->child(i)->state().selected)
                    selected << i;
            }
            return selected;
        };
        QCOMPARE(selectedTabs(), QList<int>{0});
        f.window().pageControl()->setCurrentIndex(2);
        QCOMPARE(selectedTabs(), QList<int>{2});

        // A screen reader's press switches the page.
        QAccessibleActionInterface* press = strip->child(4)->actionInterface();
        QVERIFY(press);
        QVERIFY(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.window().pageControl()->currentIndex(), 4);
        QCOMPARE(selectedTabs(), QList<int>{4});
    }

    void everyControlIsNamedForAssistiveTechnology()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        for (const char* name : {"NaoZhong_XinJian", "ListView", "Edit2_1", "Memo2_1", "ComboBox9_1",
                                 "DateTimePicker2_1", "ComboBox4_3", "LabelStatus_1"}) {
            // Each control's accessible description is its object name; some also carry a spoken
            // name, checked below.
            auto* control = f.find<QWidget>(name);
            QCOMPARE(control->accessibleDescription(), QString::fromLatin1(name));
        }
        QCOMPARE(f.find<QWidget>("Memo2_1")->accessibleName(), QStringLiteral("请输入提醒内容"));
        QCOMPARE(f.find<QWidget>("DateTimePicker2_1")->accessibleName(), QStringLiteral("时间"));
        QCOMPARE(f.find<QWidget>("ComboBox9_1")->accessibleName(), QStringLiteral("天"));
        QCOMPARE(f.find<QWidget>("ListView_Dao")->accessibleName(), QStringLiteral("倒计时列表"));
    }
};

CONFIG_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
