/*
 * Exercises the backup and restore actions of the settings page on a real window built by
 * ConfigWindowFixture, with the clock at 2026-12-13. makeBackup writes a real backup file with a
 * second window. The restore tests then answer the question box in advance and wait for
 * PlanBackupActions::finished, because the work ends after the call returns. Each test checks the
 * boxes shown, the table file's bytes or rows, the .bak copy, the plan lists and the notices sent
 * to the agent.
 */
#include "config_window_fixture.h"
#include "page_control.h"
#include "plan_backup_actions.h"
#include "settings_page.h"

#include <QAction>
#include <QFileDialog>
#include <QSignalSpy>

using namespace PlanTexts;

// 备份… and 恢复… of the 设置 page on a real main window.
class TestPlanBackupActions : public QObject
{
    Q_OBJECT

    const QDateTime m_now{QDate(2026, 12, 13), QTime(9, 0)};

    // A backup made by the window itself, of a table with an alarm, a launch and a countdown, all
    // still to come (the window deletes one-off plans that passed).
    QString makeBackup(const QString& folder)
    {
        // The source fixture lives only inside this function; the backup file in the caller's
        // folder outlives it.
        ConfigWindowFixture source(m_now);
        source.table().append(
            makeRecord(kReminder, kDaily, "7:30:00", kNone, kNone, "/music/a.mp3", "起床"));
        source.table().append(
            makeRecord(kLaunch, kOnce, "8:00:00", "2026-12-14", kNone, "/bin/true", kNone));
        source.table().append(
            makeRecord(kCountdown, kNone, "8:10:00", "2026-12-14", kNone, "/music/a.mp3", "泡茶"));
        // An empty return makes the caller's QFile::exists check fail instead of going on.
        if (!source.open())
            return {};
        const QString path =
            QDir(folder).filePath(PlanBackupActions::suggestedFileName(m_now.date()));
        QSignalSpy finished(source.window().backupActions(), &PlanBackupActions::finished);
        // Answers in advance the information box that a successful backup shows.
        source.messages().setNextAnswer(QMessageBox::Ok);
        source.window().backupActions()->backupTo(path);
        // backupTo returns before the file is done, and finished marks the end. wait gives up
        // after QSignalSpy's default timeout.
        if (!finished.wait())
            return {};
        // A failed backup only logs its text here; the path is still returned, and the caller's
        // exists check decides.
        if (source.messages().shown().last().kind != ConfigMessageBox::Kind::Information)
            qWarning("%s", qPrintable(source.messages().shownTexts().last()));
        return path;
    }

  private slots:
    // The page's menu items reach the actions, which ask for a file: 备份… suggests a name with
    // today's date. Cancelled, nothing happens.
    void buttonsAskForAFile()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // The settings page is the last tab.
        f.window().pageControl()->setCurrentIndex(f.window().pageControl()->count() - 1);
        QVERIFY(f.window().settingsPage()->isVisible());
        const std::pair<const char*, QString> buttons[] = {
            {"N_BeiFen", QStringLiteral("备份计划")},
            {"N_HuiFu", QStringLiteral("选择用来恢复计划的备份文件")},
        };
        for (const auto& [name, title] : buttons) {
            QStringList seen;
            // Each file dialog records its title and preselected file, then is rejected, standing
            // for a user who cancels.
            whenModalShown([&seen](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                QVERIFY2(dialog, widget->metaObject()->className());
                seen << dialog->windowTitle() << dialog->selectedFiles().value(0);
                dialog->reject();
            });
            auto* item = f.window().settingsPage()->findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY(item);
            item->trigger();
            QCOMPARE(seen.value(0), title);
            // Only the backup dialog preselects a file: the suggested name in the home folder.
            if (title == QStringLiteral("备份计划"))
                QCOMPARE(seen.value(1),
                         QDir::home().filePath(QStringLiteral("悦时计划备份-2026-12-13.tdb")));
        }
        // After both cancels nothing is busy, no box was shown and the agent heard nothing.
        QVERIFY(!f.window().backupActions()->isBusy());
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(f.notices().isEmpty());
    }

    void suggestedNameHasTheDate()
    {
        QCOMPARE(PlanBackupActions::suggestedFileName(QDate(2026, 12, 13)),
                 QStringLiteral("悦时计划备份-2026-12-13.tdb"));
    }

    // The question says what the file holds; 否 keeps everything, 是 replaces the plans, keeps
    // the old ones in data.tdb.bak, lists the new ones and tells the agent.
    void restoreAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void restoreAsksFirst()
    {
        QFETCH(bool, yes);
        QTemporaryDir backups;
        // A backup made by a second window, so it holds the three plans of makeBackup.
        const QString backup = makeBackup(backups.path());
        QVERIFY(QFile::exists(backup));

        ConfigWindowFixture f(m_now);
        f.table().append(makeRecord(kShutdown, kDaily, "23:00:00"));
        QVERIFY(f.open());
        QCOMPARE(f.listTexts("ListView_GuanJi", 0).size(), 1);
        const QByteArray before = fileBytes(f.tablePath());
        auto* actions = f.window().backupActions();
        QSignalSpy finished(actions, &PlanBackupActions::finished);

        // Answers are queued in order: first the question, then, for Yes, the information box
        // after the restore.
        f.messages().setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        if (yes)
            f.messages().setNextAnswer(QMessageBox::Ok);
        actions->restoreFrom(backup);
        // restoreFrom returns while the work is still running; finished marks its end.
        QVERIFY(actions->isBusy());
        QVERIFY(finished.wait());
        QCOMPARE(f.messages().shown().first().kind, ConfigMessageBox::Kind::Question);
        // The counts come from the backup: one alarm, no shutdown, one launch and one countdown, 3
        // in all.
        QCOMPARE(
            f.messages().shown().first().text,
            QStringLiteral(
                "该文件有 3 个计划：闹钟 1 个，定时关机 0 个，定时打开 1 个，倒计时 1 个。\n"
                "恢复后，现有的全部计划将被替换，原来的计划保存为 data.tdb.bak。确定恢复吗？"));
        const QString bak = f.tablePath() + QStringLiteral(".bak");
        if (!yes) {
            QCOMPARE(f.messages().shown().size(), 1);
            QCOMPARE(fileBytes(f.tablePath()), before);
            QVERIFY(!QFile::exists(bak));
            QCOMPARE(f.listTexts("ListView_GuanJi", 0).size(), 1);
            QVERIFY(f.notices().isEmpty());
            return;
        }
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Information);
        QVERIFY2(f.messages().shown().last().text.startsWith(QStringLiteral("已恢复 3 个计划。")),
                 qPrintable(f.messages().shown().last().text));
        QCOMPARE(f.table().rowCount(), 3);
        // The replaced table, with its single shutdown row, is kept beside the new one as
        // data.tdb.bak.
        QCOMPARE(PlanTable(bak).rowCount(), 1);
        QCOMPARE(f.listTexts("ListView", 0).size(), 1);
        QCOMPARE(f.listTexts("ListView_GuanJi", 0).size(), 0);
        QCOMPARE(f.listTexts("ListView_DaKai", 0).size(), 1);
        QCOMPARE(f.listTexts("ListView_Dao", 0).size(), 1);
        // One 刷新 notice tells the agent to reload the plans.
        QCOMPARE(f.notices(), QStringList{"刷新"});
        // The window's own connection was opened afresh and goes on writing.
        f.window().context().table->append(makeRecord(kReminder, kDaily, "6:00:00"));
        QCOMPARE(f.table().rowCount(), 4);
    }

    // A file that is no plan table: a warning that says why, no question, nothing changed.
    void restoreRefusesABadFile()
    {
        ConfigWindowFixture f(m_now);
        f.table().append(makeRecord(kShutdown, kDaily, "23:00:00"));
        QVERIFY(f.open());
        // A text file holding a plan-like line that is no SQLite database.
        const QString notTable = QDir(f.dataFolder()).filePath(QStringLiteral("计划.txt"));
        {
            QFile file(notTable);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("提醒 8:00:00\n");
        }
        const QByteArray before = fileBytes(f.tablePath());
        auto* actions = f.window().backupActions();
        QSignalSpy finished(actions, &PlanBackupActions::finished);
        f.messages().setNextAnswer(QMessageBox::Ok);
        actions->restoreFrom(notTable);
        QVERIFY(finished.wait());
        // Only the warning is shown; the question is never asked for such a file.
        QCOMPARE(f.messages().shown().size(), 1);
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Warning);
        QCOMPARE(f.messages().shown().last().text,
                 QStringLiteral("不能用 计划.txt 恢复计划，现有计划没有改变。\n"
                                "这不是悦时电脑闹钟的计划表文件（不是 SQLite 数据库）。"));
        QCOMPARE(fileBytes(f.tablePath()), before);
        QVERIFY(!QFile::exists(f.tablePath() + QStringLiteral(".bak")));
        QVERIFY(f.notices().isEmpty());
    }

    // A backup into a folder that does not exist: an error, and no file anywhere.
    void backupReportsAFailure()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // The parent folder does not exist, so the backup file cannot be created.
        const QString nowhere =
            QDir(f.dataFolder()).filePath(QStringLiteral("没有的文件夹/备份.tdb"));
        auto* actions = f.window().backupActions();
        QSignalSpy finished(actions, &PlanBackupActions::finished);
        f.messages().setNextAnswer(QMessageBox::Ok);
        actions->backupTo(nowhere);
        QVERIFY(finished.wait());
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Error);
        QVERIFY2(f.messages().shown().last().text.startsWith(QStringLiteral("没有备份：")),
                 qPrintable(f.messages().shown().last().text));
        // No partial file is left at the target path.
        QVERIFY(!QFile::exists(nowhere));
    }
};

CONFIG_TEST_MAIN(TestPlanBackupActions)
#include "tst_plan_backup_actions.moc"
