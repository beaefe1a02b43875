/*
 * Drives export to and import from iCalendar files through the main window. File dialogs and the
 * import preview are answered by callbacks queued with whenModalShown before the triggering call.
 * Message boxes are answered by answers queued on the window's message box. The first test exports
 * seven plans from one fixture and imports them into a fresh Installed-layout fixture, cancelling
 * once and then accepting. The second exports from the list menu, covering the selection only, the
 * added suffix, a refused shutdown plan and an empty selection. The third feeds in a file that is
 * not a calendar.
 */
#include "alarm_page.h"
#include "calendar_import_dialog.h"
#include "calendar_transfer.h"
#include "config_window_fixture.h"
#include "countdown_page.h"
#include "page_control.h"
#include "plan_list_menu.h"
#include "plan_list_panel.h"
#include "settings_page.h"
#include "shutdown_page.h"

#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>

using namespace PlanTexts;

namespace {

// Every fixture here starts its still clock at this instant.
const QDateTime kNow(QDate(2026, 9, 30), QTime(21, 30));

// The rows as the table holds them, without their IDs.
QList<PlanRecord> withoutIds(QList<PlanRecord> rows)
{
    // The target table gives rows its own IDs. Zeroing them lets the rows compare equal to records
    // built with ID 0.
    for (PlanRecord& row : rows)
        row.id = 0;
    return rows;
}

// Answers the next file dialog with PATH, as a user picking it would.
void answerFileDialog(const QString& path)
{
    whenModalShown([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY2(dialog, modal->metaObject()->className());
        // The modal must be a QFileDialog, or its class name is reported. The path is selected,
        // and accept is invoked by name as the OK button would.
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

// 导出… and 导入… of the 设置 page and the lists' menu, through the real file dialogs and the
// preview dialog.
class CalendarTransferTest : public QObject
{
    Q_OBJECT

  private slots:
    void exportThenImportIntoFreshFolder();
    void exportSelectedFromMenu();
    void refusedFile();
};

void CalendarTransferTest::exportThenImportIntoFreshFolder()
{
    // Seven plans: four reminders, one countdown, one shutdown and one launch. The shutdown and
    // launch cannot be written, so 7 − 2 = 5 are exported. The first reminder's text has a line
    // break that must survive the round trip exactly.
    const QList<PlanRecord> plans{
        {0, kReminder, kNone, kNone, QStringLiteral("8:30:00"),
         QStringLiteral("sound/爱的纪念.mp3"), QStringLiteral("上班，别迟到；\n带伞"), kWorkday},
        {0, kShutdown, kNone, kNone, QStringLiteral("23:00:00"), QStringLiteral("30"), kNone,
         kDaily},
        {0, kReminder, QStringLiteral("六"), kNone, QStringLiteral("10:00:00"),
         QStringLiteral("a.mp3"), QStringLiteral("周末"), kWeekly},
        {0, kReminder, kNone, QStringLiteral("31号"), QStringLiteral("9:00:00"),
         QStringLiteral("a.mp3"), QStringLiteral("交房租"), kMonthly},
        {0, kLaunch, kNone, kNone, QStringLiteral("9:00:00"), QStringLiteral("/usr/bin/true"),
         kNone, kOnce},
        {0, kReminder, kNone, QStringLiteral("2026-10-8"), QStringLiteral("8:30:00"),
         QStringLiteral("a.mp3"), QStringLiteral("开学"), kOnce},
        {0, kCountdown, kNone, QStringLiteral("2026-10-1"), QStringLiteral("0:00:05"),
         QStringLiteral("sound/爱的纪念.wma"), QStringLiteral("收菜了"), kNone},
    };
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("计划.ics"));
    {
        ConfigWindowFixture source(kNow);
        for (const PlanRecord& row : plans)
            source.table().append(row);
        QVERIFY(source.open());
        // The answer is queued first because the box runs its own event loop inside the export
        // call.
        source.messages().setNextAnswer(QMessageBox::Ok);
        answerFileDialog(path);
        emit source.window().settingsPage()->exportPlansRequested();
        QCOMPARE(source.messages().shownTexts().size(), 1);
        QVERIFY2(source.messages().shownTexts().first().startsWith(QStringLiteral(
                     "已导出 5 个计划；2 个定时关机或定时打开计划不能写入日历，已跳过。")),
                 qPrintable(source.messages().shownTexts().first()));
        // The output starts with the iCalendar header.
        QVERIFY(fileBytes(path).startsWith("BEGIN:VCALENDAR"));
    }

    // A separate data folder, holding nothing of the source's, so every row found later came from
    // the file.
    ConfigWindowFixture target(kNow, FolderLayout::Installed);
    QVERIFY(target.open());
    CalendarTransfer* transfer = target.window().calendarTransfer();
    // The first argument of importFinished is the number of rows added.
    QSignalSpy finished(transfer, &CalendarTransfer::importFinished);

    // 取消: nothing added.
    QStringList previewed;
    whenModalShown([&previewed](QWidget* modal) {
        auto* dialog = qobject_cast<CalendarImportDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导入计划"));
        for (int i = 0; i < dialog->addedList()->count(); ++i)
            previewed << dialog->addedList()->item(i)->text();
        // All five exported plans are accepted in the preview, so the refused list stays hidden.
        QVERIFY(dialog->refusedList()->isHidden());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    transfer->importFrom(path);
    QVERIFY(finished.wait());
    // Cancelling reports 0 added, writes no rows and shows no message box.
    QCOMPARE(finished.takeFirst().first().toInt(), 0);
    QCOMPARE(previewed.size(), 5);
    // The preview line for the weekly plan: repeat and day, the time, two spaces, then the text.
    QVERIFY(previewed.contains(QStringLiteral("每周六 10:00:00  周末")));
    QCOMPARE(target.table().rowCount(), 0);
    QVERIFY(target.messages().shownTexts().isEmpty());

    // 确定: the rows, the lists and the agent told.
    target.notices();
    // The notices() call just above drains earlier notices, so the Refresh check at the end sees
    // only what this import sent. Ok answers the box that confirms the import.
    target.messages().setNextAnswer(QMessageBox::Ok);
    whenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<CalendarImportDialog*>(modal);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    transfer->importFrom(path);
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst().first().toInt(), 5);
    QList<PlanRecord> expected;
    // The expected rows are the reminders and the countdown, in the same order as `plans`, so
    // import must keep both order and values.
    for (const PlanRecord& row : plans) {
        if (row.kind == kReminder || row.kind == kCountdown)
            expected << row;
    }
    QCOMPARE(withoutIds(target.table().rows()), expected);
    QCOMPARE(target.messages().shownTexts(), QStringList{QStringLiteral("已导入 5 个计划。")});
    // The four reminders fill the alarm page and the countdown fills the countdown page.
    QCOMPARE(target.window().alarmPage()->list()->topLevelItemCount(), 4);
    QCOMPARE(target.window().countdownPage()->list()->topLevelItemCount(), 1);
    QVERIFY(target.notices().contains(noticeName(Notice::Refresh)));
}

void CalendarTransferTest::exportSelectedFromMenu()
{
    ConfigWindowFixture fixture(kNow);
    fixture.table().append({0, kReminder, kNone, kNone, QStringLiteral("7:00:00"),
                            QStringLiteral("a.mp3"), QStringLiteral("第一个"), kDaily});
    fixture.table().append({0, kReminder, kNone, kNone, QStringLiteral("8:00:00"),
                            QStringLiteral("a.mp3"), QStringLiteral("第二个"), kDaily});
    QVERIFY(fixture.open());
    // Page 1 shows the alarm list. Of its two rows, only the 8:00 one is selected.
    fixture.window().pageControl()->setCurrentIndex(1);
    QTreeWidget* list = fixture.window().alarmPage()->list();
    QCOMPARE(list->topLevelItemCount(), 2);
    list->topLevelItem(1)->setSelected(true);

    PlanListMenu* menu = fixture.window().popupMenu();
    QVERIFY(menu->exportAction()->text().startsWith(QStringLiteral("导出")));
    QVERIFY(menu->importAction()->text().startsWith(QStringLiteral("导入")));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("一个"));
    fixture.messages().setNextAnswer(QMessageBox::Ok);
    answerFileDialog(path);
    menu->exportAction()->trigger();
    QCOMPARE(fixture.messages().shownTexts(), QStringList{QStringLiteral("已导出 1 个计划。")});
    // The name was given no suffix: .ics is added.
    const QByteArray text = fileBytes(path + QStringLiteral(".ics"));
    // Only the selected plan is written.
    QVERIFY(text.contains("SUMMARY:第二个"));
    QVERIFY(!text.contains("第一个"));

    // A shutdown plan has no event to be: said before any file dialog.
    fixture.table().append({0, kShutdown, kNone, kNone, QStringLiteral("23:00:00"),
                            QStringLiteral("30"), kNone, kDaily});
    // The shutdown plan was added after the window opened, so the lists are reloaded for the
    // shutdown page to show it.
    fixture.window().reloadPlanLists();
    fixture.window().pageControl()->setCurrentIndex(2);
    QTreeWidget* shutdowns = fixture.window().shutdownPage()->list();
    QCOMPARE(shutdowns->topLevelItemCount(), 1);
    shutdowns->topLevelItem(0)->setSelected(true);
    fixture.messages().setNextAnswer(QMessageBox::Ok);
    // No file dialog answer is queued, so the export must stop at this message.
    menu->exportAction()->trigger();
    QVERIFY(fixture.messages().shownTexts().last().startsWith(
        QStringLiteral("定时关机和定时打开计划")));
    // Back on the alarm page, the menu acts on `list` again.
    fixture.window().pageControl()->setCurrentIndex(1);

    // Nothing selected: said so, no dialog.
    list->clearSelection();
    // After clearing the selection, the export is refused with a message and no file dialog opens.
    fixture.messages().setNextAnswer(QMessageBox::Ok);
    menu->exportAction()->trigger();
    QCOMPARE(fixture.messages().shownTexts().last(), QStringLiteral("请先选中要导出的计划。"));
}

void CalendarTransferTest::refusedFile()
{
    ConfigWindowFixture fixture(kNow);
    QVERIFY(fixture.open());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("不是.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file named .ics whose content is not a calendar.
    file.write("hello");
    file.close();
    CalendarTransfer* transfer = fixture.window().calendarTransfer();
    QSignalSpy finished(transfer, &CalendarTransfer::importFinished);
    fixture.messages().setNextAnswer(QMessageBox::Ok);
    // No preview callback is queued. The refusal comes as a message box, importFinished still
    // fires, and no row is added.
    transfer->importFrom(path);
    QVERIFY(finished.wait());
    QCOMPARE(fixture.messages().shownTexts(),
             QStringList{
                 QStringLiteral("“不是.ics”不是 iCalendar 日历文件（.ics），没有导入任何计划。")});
    QCOMPARE(fixture.table().rowCount(), 0);
}

// The ConfigApplication this builds is what configApp() casts the running application to.
CONFIG_TEST_MAIN(CalendarTransferTest)
#include "tst_calendar_transfer.moc"
