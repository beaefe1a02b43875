/*
 * Drives the plan-edit dialog (查看修改计划) through ConfigWindowFixture: each test stores rows in the
 * fixture's table, opens the window, makes the page's first list item current and clicks that
 * page's edit button or the popup menu's edit action. openOn registers a whenModalShown callback
 * before the click, so the test reads or changes the dialog's controls while it is modal. If the
 * callback leaves the dialog open, Button2 closes it, and openingShowsTheItem shows this writes
 * nothing. read copies the controls into an Opened value. The tests then compare it, the stored
 * row, the list item texts, the message boxes and the notices the fixture recorded.
 */
#include "config_window_fixture.h"
#include "plan_list_menu.h"
#include "page_control.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

using namespace PlanTexts;

// Registers PlanRecord with the meta-type system, which QTest::addColumn<PlanRecord> and
// QFETCH(PlanRecord, ...) need for the data-driven tests below.
Q_DECLARE_METATYPE(PlanRecord)

// 查看修改计划: opening for each kind and period, the period switches, and the save into the
// list item and the table row.
class TestPlanModifyDialog : public QObject
{
    Q_OBJECT

    // 2011-4-6 is a Wednesday (三).
    const QDateTime m_now{QDate(2011, 4, 6), QTime(8, 30, 0)};

    // A snapshot of the dialog's controls at the moment read ran, so assertions can be made after
    // the dialog has closed and its widgets are gone.
    struct Opened
    {
        QString kindLabel;
        QString pathLabel;
        // Index 0–4 of the checked RadioButton1..5; stays -1 when none is checked.
        int period = -1;
        QDate date;
        bool dateEnabled = false;
        QString weekday;
        bool weekdayEnabled = false;
        QString dayOfMonth;
        bool dayOfMonthEnabled = false;
        QTime time;
        QString path;
        QString delay;
        QString text;
        // The three Shown flags come from isHidden, which tells whether the dialog hid the control
        // itself for the plan's kind, independent of whether the window was on screen.
        bool pathShown = false;
        bool delayShown = false;
        bool textShown = false;
    };

    // Looks up a child of type T by object name; on a miss it logs the name before returning null,
    // so a failure that follows can be traced to the control that was absent.
    template<typename T> static T* control(QWidget* dialog, const char* name)
    {
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning("no control %s", name);
        return child;
    }

    // Reads every control the tests check in one pass. It must run inside the modal callback,
    // while the dialog still exists.
    static Opened read(QWidget* d)
    {
        Opened o;
        o.kindLabel = control<QLabel>(d, "Label2")->text();
        o.pathLabel = control<QLabel>(d, "Label6")->text();
        // RadioButton1..5 map to periods 0..4 in the data order 一次, 每天, 每周, 工作日, 每月; the radios
        // are exclusive, so at most one sets period.
        for (int i = 0; i < 5; ++i) {
            if (d->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(i + 1))->isChecked())
                o.period = i;
        }
        o.date = control<QDateEdit>(d, "DateTimePicker1")->date();
        o.dateEnabled = control<QDateEdit>(d, "DateTimePicker1")->isEnabled();
        o.weekday = control<QComboBox>(d, "ComboBox1")->currentText();
        o.weekdayEnabled = control<QComboBox>(d, "ComboBox1")->isEnabled();
        o.dayOfMonth = control<QComboBox>(d, "ComboBox2")->currentText();
        o.dayOfMonthEnabled = control<QComboBox>(d, "ComboBox2")->isEnabled();
        o.time = control<QTimeEdit>(d, "DateTimePicker2")->time();
        o.path = control<QLineEdit>(d, "Edit1")->text();
        o.delay = control<QComboBox>(d, "ComboBox3")->currentText();
        o.text = control<QLineEdit>(d, "Edit2")->text();
        // For an alarm Edit1 and Edit2 are shown and ComboBox3 hidden; for a shutdown only
        // ComboBox3 is shown (both checked in the tests below).
        o.pathShown = !control<QLineEdit>(d, "Edit1")->isHidden();
        o.delayShown = !control<QComboBox>(d, "ComboBox3")->isHidden();
        o.textShown = !control<QLineEdit>(d, "Edit2")->isHidden();
        return o;
    }

    // Opens the dialog on the only plan of the page and runs during on it.
    static void openOn(ConfigWindowFixture& f, int page, const char* list, const QString& modifyButton,
                       std::function<void(QWidget*)> during)
    {
        f.window().pageControl()->setCurrentIndex(page);
        auto* view = f.find<QTreeWidget>(list);
        // The edit button acts on the current item, so the first top-level item is made current
        // first; each caller stores one plan on the page so item 0 is that plan.
        view->setCurrentItem(view->topLevelItem(0));
        bool ran = false;
        // Registered before the click because the dialog runs modally inside the click; the
        // callback runs once the dialog is shown and must close it for the click to return.
        whenModalShown([&](QWidget* dialog) {
            ran = true;
            during(dialog);
            // When during already saved through Button3 or otherwise closed the dialog, nothing
            // more is done; otherwise Button2 closes it.
            if (dialog->isVisible())
                control<QPushButton>(dialog, "Button2")->click();
        });
        f.click(modifyButton);
        // Fails when no modal dialog appeared, for example when the window refused to open the
        // selected plan.
        QVERIFY(ran);
    }

    // Clicks 8 pixels from the left edge at mid-height, inside the indicator, instead of the
    // widget centre, which on a wide button can lie past the caption.
    static void clickRadio(QWidget* dialog, int number)
    {
        auto* radio = dialog->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(number));
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }

private slots:
    void openingShowsTheItem_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("dayOfMonth");
        // Enabled: date, weekday, day of month.
        QTest::addColumn<QList<bool>>("enabled");
        // Builds alarm rows that differ only in period, date and weekday, so each data row
        // isolates how one period fills the form.
        const auto alarm = [](const QString& period, const QString& date, const QString& weekday) {
            return makeRecord(kReminder, period, "7:05:00", date, weekday, "/m/a.mp3", "起床");
        };
        const QDate today(2011, 4, 6);
        // A one-off keeps its own stored date, and of the three period fields only the date picker
        // is enabled.
        QTest::newRow("一次: its own date") << alarm(kOnce, "2011-5-1", kNone) << 0 << QDate(2011, 5, 1) << "1号"
                                           << QList<bool>{true, false, false};
        // Not the form's design-time date: a switch to 仅一次 must still fall due.
        QTest::newRow("每天: today") << alarm(kDaily, kNone, kNone) << 1 << today << "1号"
                                     << QList<bool>{false, false, false};
        // A weekly plan shows its stored weekday (compared with row.weekday below) with only
        // ComboBox1 enabled; the date stays at today.
        QTest::newRow("每周") << alarm(kWeekly, kNone, "五") << 2 << today << "1号" << QList<bool>{false, true, false};
        QTest::newRow("工作日") << alarm(kWorkday, kNone, kNone) << 3 << today << "1号"
                                << QList<bool>{false, false, false};
        // The monthly day is stored in the date field, here 15号, and shown in ComboBox2; every
        // other row shows the default 1号.
        QTest::newRow("每月") << alarm(kMonthly, "15号", kNone) << 4 << today << "15号"
                              << QList<bool>{false, false, true};
    }

    void openingShowsTheItem()
    {
        QFETCH(PlanRecord, row);
        QFETCH(int, period);
        QFETCH(QDate, date);
        QFETCH(QString, dayOfMonth);
        QFETCH(QList<bool>, enabled);
        ConfigWindowFixture f(m_now);
        f.table().append(row);
        QVERIFY(f.open());
        Opened o;
        // Page 1 holds the alarm list ListView and its edit button; the window title is checked
        // while the dialog is still up.
        openOn(f, 1, "ListView", "NaoZhong_XiuGai", [&](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("查看修改计划"));
            o = read(d);
        });
        QCOMPARE(o.kindLabel, QStringLiteral("闹铃"));
        QCOMPARE(o.period, period);
        QCOMPARE(o.date, date);
        QCOMPARE(o.weekday, row.weekday);
        QCOMPARE(o.dayOfMonth, dayOfMonth);
        QCOMPARE((QList<bool>{o.dateEnabled, o.weekdayEnabled, o.dayOfMonthEnabled}), enabled);
        QCOMPARE(o.time, QTime(7, 5, 0));
        QCOMPARE(o.path, QStringLiteral("/m/a.mp3"));
        QCOMPARE(o.text, QStringLiteral("起床"));
        QVERIFY(o.pathShown && o.textShown && !o.delayShown);
        // The expected record reuses the id append assigned and copies every other field from the
        // input row, so any write on cancel would show as a difference.
        QCOMPARE(f.table().rows().first(), (PlanRecord{f.table().rows().first().id, row.kind, row.weekday, row.date,
                                                       row.time, row.path, row.content, row.period}));
        QVERIFY(f.notices().isEmpty()); // cancelled
    }

    // page picks the list and button through the arrays in the test; radio is the 1-based
    // RadioButton number to click, 0 for none.
    void periodSwitchesAndSave_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("radio"); // 0: untouched
        QTest::addColumn<PlanRecord>("saved");
        QTest::addColumn<bool>("passed"); // a one-off moment not after now: told it never runs
        const auto shutdown = makeRecord(kShutdown, kOnce, "23:00:00", "2011-5-1", kNone, kNone, "30");
        const auto launch = makeRecord(kLaunch, kWeekly, "9:00:00", kNone, "五", "/bin/true", "旧内容");
        const auto alarm = makeRecord(kReminder, kDaily, "7:05:00", kNone, kNone, "/m/a.mp3", "起床");
        // The launch row is saved with kNone as content although the stored row had text; Edit2 is
        // hidden for launches, as checked in the test.
        QTest::newRow("weekly launch untouched") << launch << 3 << 0
            << makeRecord(kLaunch, kWeekly, "9:00:00", kNone, "五", "/bin/true", kNone) << false;
        // Switching a one-off to weekly clears the date and takes m_now's weekday 三.
        QTest::newRow("one-off shutdown to weekly: today's weekday") << shutdown << 2 << 3
            << makeRecord(kShutdown, kWeekly, "23:00:00", kNone, "三", kNone, "30") << false;
        // Switching a daily alarm to monthly writes the default 1号 into the date field and leaves
        // weekday empty.
        QTest::newRow("daily alarm to monthly: 1号") << alarm << 1 << 5
            << makeRecord(kReminder, kMonthly, "7:05:00", "1号", kNone, "/m/a.mp3", "起床") << false;
        // A one-off made from a daily plan takes m_now's date. 7:05 on that day is already before
        // m_now's 8:30, so passed is true and the save message gains the second line.
        QTest::newRow("daily alarm to one-off: today, not 2010") << alarm << 1 << 1
            << makeRecord(kReminder, kOnce, "7:05:00", "2011-4-6", kNone, "/m/a.mp3", "起床") << true;
        QTest::newRow("one-off shutdown to workday") << shutdown << 2 << 4
            << makeRecord(kShutdown, kWorkday, "23:00:00", kNone, kNone, kNone, "30") << false;
        // A one-off still ahead of m_now saves unchanged with the plain success text.
        QTest::newRow("one-off shutdown to come, untouched") << shutdown << 2 << 0 << shutdown << false;
        // A one-off dated a year before m_now is saved as it was, but with the warning that it
        // will not run.
        QTest::newRow("one-off launch of last year, untouched")
            << makeRecord(kLaunch, kOnce, "9:00:00", "2010-4-6", kNone, "/bin/true", kNone) << 3 << 0
            << makeRecord(kLaunch, kOnce, "9:00:00", "2010-4-6", kNone, "/bin/true", kNone) << true;
    }

    void periodSwitchesAndSave()
    {
        QFETCH(PlanRecord, row);
        QFETCH(int, page);
        QFETCH(int, radio);
        QFETCH(PlanRecord, saved);
        QFETCH(bool, passed);
        ConfigWindowFixture f(m_now);
        const qint64 id = f.table().append(row);
        QVERIFY(f.open());
        // Indexed by page; entry 0 is padding because page 0 is not a plan page in these rows.
        const char* lists[] = {"", "ListView", "ListView_GuanJi", "ListView_DaKai"};
        const char* buttons[] = {"", "NaoZhong_XiuGai", "GuanJi_XiuGai", "DaKai_XiuGai"};
        Opened o;
        openOn(f, page, lists[page], QString::fromLatin1(buttons[page]), [&](QWidget* d) {
            o = read(d);
            if (radio)
                clickRadio(d, radio);
            // The success box is modal too, so its answer is queued before Button3 (save) is
            // clicked inside the callback.
            f.messages().setNextAnswer(QMessageBox::Ok);
            control<QPushButton>(d, "Button3")->click();
        });
        if (row.kind == kShutdown) {
            QCOMPARE(o.kindLabel, QStringLiteral("定时关机"));
            QCOMPARE(o.pathLabel, QStringLiteral("倒数秒数："));
            QVERIFY(o.delayShown && !o.pathShown && !o.textShown);
            QCOMPARE(o.delay, QStringLiteral("30"));
        } else if (row.kind == kLaunch) {
            QCOMPARE(o.kindLabel, QStringLiteral("定时打开"));
            QVERIFY(o.pathShown && !o.textShown && !o.delayShown);
        }
        // Exactly one box: the plain success text, or with passed the text plus the line saying
        // the time has gone by.
        QCOMPARE(f.messages().shownTexts(),
                 QStringList{passed ? "恭喜您，计划保存成功！\n注意：所设时间已经过去，此计划不会执行。"
                                    : "恭喜您，计划保存成功！"});
        QCOMPARE(f.messages().shown().first().kind, ConfigMessageBox::Kind::Information);
        // The expected record was built without an id; the one append returned identifies the
        // stored row.
        saved.id = id;
        QCOMPARE(f.table().find(id), std::optional<PlanRecord>(saved));
        // Each successful save sends one 刷新 notice.
        QCOMPARE(f.notices(), QStringList{"刷新"});
        // The item shows the new texts without a reload.
        auto* item = f.find<QTreeWidget>(lists[page])->topLevelItem(0);
        // Columns 0–3 of the item hold period, content, date and weekday; they must match the
        // saved record without reloading the list.
        QCOMPARE(item->text(0), saved.period);
        QCOMPARE(item->text(1), saved.content);
        QCOMPARE(item->text(2), saved.date);
        QCOMPARE(item->text(3), saved.weekday);
    }

    void editingThroughTheMenuAndItsRefusals()
    {
        ConfigWindowFixture f(m_now);
        const qint64 id = f.table().append(makeRecord(kReminder, kOnce, "7:05:00", "2011-4-7"));
        // The shutdown row's time 七点 cannot be parsed, which drives the second refusal below.
        f.table().append(makeRecord(kShutdown, kDaily, "七点", kNone, kNone, kNone, "30"));
        QVERIFY(f.open());

        // Nothing selected.
        f.window().pageControl()->setCurrentIndex(1);
        f.messages().setNextAnswer(QMessageBox::Ok);
        // With the alarm page showing but no item current, the menu's edit action refuses with an
        // error box instead of opening the dialog.
        f.window().popupMenu()->editAction()->trigger();
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Error);
        QCOMPARE(f.messages().shown().last().text, QStringLiteral("您尚未选择计划，无法查看修改！"));

        // A stored time that does not read: the general error, no dialog.
        f.window().pageControl()->setCurrentIndex(2);
        auto* shutdowns = f.find<QTreeWidget>("ListView_GuanJi");
        shutdowns->setCurrentItem(shutdowns->topLevelItem(0));
        // The parse failure goes to the application's errorBox, not the window's message box, so
        // that one is cleared and primed.
        configApp().errorBox().clearShown();
        configApp().errorBox().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("GuanJi_XiuGai"));
        QCOMPARE(configApp().errorBox().shownTexts(), QStringList{"'七点' is not a valid time"});
        // No dialog stays open after the unreadable time is reported.
        QVERIFY(!QApplication::activeModalWidget());

        // The row went meanwhile: nothing is written, the user is told, and the stale line
        // goes from the list.
        f.window().pageControl()->setCurrentIndex(1);
        auto* alarms = f.find<QTreeWidget>("ListView");
        alarms->setCurrentItem(alarms->topLevelItem(0));
        // The row is deleted behind the list, so the item still shows and the dialog opens on it;
        // the save is what discovers it is gone.
        f.table().remove(id);
        f.messages().clearShown();
        whenModalShown([&](QWidget* d) {
            control<QLineEdit>(d, "Edit2")->setText(QStringLiteral("改过"));
            f.messages().setNextAnswer(QMessageBox::Ok);
            control<QPushButton>(d, "Button3")->click();
        });
        f.window().popupMenu()->editAction()->trigger();
        QCOMPARE(f.messages().shown(), (QList<ConfigMessageBox::Shown>{
                                           {ConfigMessageBox::Kind::Warning, QStringLiteral("警告"),
                                            QStringLiteral("该计划已不存在。")}}));
        QVERIFY(!QApplication::activeModalWidget());
        // The stale item is removed, only the shutdown row remains in the table, and no refresh
        // notice is sent because nothing was written.
        QCOMPARE(alarms->topLevelItemCount(), 0);
        QCOMPARE(f.table().rowCount(), 1);
        QVERIFY(f.notices().isEmpty());
    }

    void savingFindsItsRowAfterAReloadUnderTheDialog_data()
    {
        QTest::addColumn<bool>("rowGoesMeanwhile");
        QTest::newRow("row still there") << false;
        QTest::newRow("row gone meanwhile") << true;
    }

    // A countdown runs out while the dialog is open: the monitor rebuilds the lists, and the
    // line the dialog was opened on is freed. The edits belong to the plan's own row only.
    void savingFindsItsRowAfterAReloadUnderTheDialog()
    {
        QFETCH(bool, rowGoesMeanwhile);
        ConfigWindowFixture f(m_now);
        const PlanRecord other = makeRecord(kReminder, kDaily, "6:00:00", kNone, kNone, "/m/b.mp3", "别的");
        const qint64 edited = f.table().append(makeRecord(kReminder, kOnce, "7:05:00", "2011-4-7"));
        const qint64 otherId = f.table().append(other);
        // A countdown that ends at m_now; advancing the clock one second makes it run out and the
        // monitor rebuild the lists.
        f.table().append(makeRecord(kCountdown, kNone, "8:30:00", "2011-4-6")); // ends now
        QVERIFY(f.open());

        openOn(f, 1, "ListView", "NaoZhong_XiuGai", [&](QWidget* d) {
            control<QLineEdit>(d, "Edit2")->setText(QStringLiteral("改过"));
            f.clock.advanceSeconds(1);
            // QTRY runs the event loop while the dialog is modal, until the countdown list has
            // emptied.
            QTRY_COMPARE(f.find<QTreeWidget>("ListView_Dao")->topLevelItemCount(), 0);
            if (rowGoesMeanwhile)
                f.table().remove(edited); // the agent fired the one-off plan
            f.messages().setNextAnswer(QMessageBox::Ok);
            control<QPushButton>(d, "Button3")->click();
        });

        // The other alarm must be untouched, which shows the save did not land on whatever row
        // sits at the rebuilt list's first position.
        QCOMPARE(f.table().find(otherId), std::optional<PlanRecord>(PlanRecord{
                                                otherId, other.kind, other.weekday, other.date, other.time,
                                                other.path, other.content, other.period}));
        if (rowGoesMeanwhile) {
            QCOMPARE(f.messages().shownTexts(), QStringList{"该计划已不存在。"});
            QCOMPARE(f.table().find(edited), std::nullopt);
            // Column 1 is content: after the failed save only the other plan is listed.
            QCOMPARE(f.listTexts("ListView", 1), QStringList{"别的"});
            QVERIFY(f.notices().isEmpty());
        } else {
            QCOMPARE(f.messages().shownTexts(), QStringList{"恭喜您，计划保存成功！"});
            QCOMPARE(f.table().find(edited)->content, QStringLiteral("改过"));
            // The edited plan shows its new content ahead of the other.
            QCOMPARE(f.listTexts("ListView", 1), (QStringList{"改过", "别的"}));
            QCOMPARE(f.notices(), QStringList{"刷新"});
        }
    }

    void agentHearsOfTheEditWhileTheBoxIsOpen()
    {
        ConfigWindowFixture f(m_now);
        const qint64 id = f.table().append(makeRecord(kShutdown, kDaily, "23:00:00", kNone, kNone, kNone, "30"));
        QVERIFY(f.open());
        QStringList heard;
        QString storedDelay;
        openOn(f, 2, "ListView_GuanJi", "GuanJi_XiuGai", [&](QWidget* d) {
            control<QComboBox>(d, "ComboBox3")->setCurrentText(QStringLiteral("45"));
            // Runs while the success box is up, so it sees the state before the box is answered.
            f.whenMessageBoxShown([&](QMessageBox* box) {
                storedDelay = f.table().find(id)->content;
                heard = f.notices();
                f.answer(box, QMessageBox::Ok);
            });
            control<QPushButton>(d, "Button3")->click();
        });
        // By the time the box shows, the new delay is already stored and 刷新 already sent; no
        // further notice follows the box.
        QCOMPARE(storedDelay, QStringLiteral("45"));
        QCOMPARE(heard, QStringList{"刷新"});
        QVERIFY(f.notices().isEmpty());
    }

    // The dialog's time field reads a time typed whole (see the editors' test for the cases).
    void timeTypedWholeIsSaved()
    {
        ConfigWindowFixture f(m_now);
        const qint64 id = f.table().append(makeRecord(kReminder, kDaily, "17:00:00"));
        QVERIFY(f.open());
        openOn(f, 1, "ListView", QStringLiteral("NaoZhong_XiuGai"), [&](QWidget* d) {
            auto* field = control<QTimeEdit>(d, "DateTimePicker2");
            // Ctrl+A selects the whole field so the typed text replaces the time instead of being
            // inserted into one section.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QStringLiteral("08:00:00"));
            f.messages().setNextAnswer(QMessageBox::Ok);
            control<QPushButton>(d, "Button3")->click();
        });
        // Typed as 08:00:00, stored without the leading zero.
        QCOMPARE(f.table().find(id)->time, QStringLiteral("8:00:00"));
    }

    void typedValuesStayOutOfTheFixedLists_data()
    {
        // Radio 3 (weekly) enables ComboBox1, 5 (monthly) ComboBox2, and 2 (daily) keeps ComboBox3
        // usable for the shutdown; each typed value lies outside its list.
        QTest::addColumn<int>("radio"); // the period that enables the box
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("weekday") << 3 << "ComboBox1" << "8";
        QTest::newRow("day of month") << 5 << "ComboBox2" << "32";
        QTest::newRow("shutdown delay") << 2 << "ComboBox3" << "100";
    }

    void typedValuesStayOutOfTheFixedLists()
    {
        QFETCH(int, radio);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        ConfigWindowFixture f(m_now);
        f.table().append(makeRecord(kShutdown, kDaily, "23:00:00", kNone, kNone, kNone, "30"));
        QVERIFY(f.open());
        openOn(f, 2, "ListView_GuanJi", "GuanJi_XiuGai", [&](QWidget* d) {
            clickRadio(d, radio);
            auto* combo = d->findChild<QComboBox*>(box);
            QVERIFY(combo && combo->isVisible() && combo->isEnabled());
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), typed);
            // Return also presses the dialog's default button, 保存.
            f.messages().setNextAnswer(QMessageBox::Ok);
            // Return commits the typed text and, being the default button's key, also saves, so
            // the answer for the success box is queued just before.
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            QCOMPARE(combo->currentText(), typed);
            QStringList after;
            for (int i = 0; i < combo->count(); ++i)
                after << combo->itemText(i);
            // The editable box shows the typed value without inserting it into its item list.
            QCOMPARE(after, items);
        });
    }

    void browseShowsTheFilterNames_data()
    {
        QTest::addColumn<PlanRecord>("row");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("alarm music") << makeRecord(kReminder, kDaily, "7:00:00") << 1
                                     << QStringList{"所有支持的格式", "所有文件"};
        QTest::newRow("launch program") << makeRecord(kLaunch, kDaily, "7:00:00", kNone, kNone, "/bin/true")
                                        << 3 << QStringList{"所有文件"};
    }

    void browseShowsTheFilterNames()
    {
        QFETCH(PlanRecord, row);
        QFETCH(int, page);
        QFETCH(QStringList, filters);
        ConfigWindowFixture f(m_now);
        f.table().append(row);
        QVERIFY(f.open());
        QStringList shown;
        // Page 1 is the alarm list, page 3 the launch list, each with its own edit button.
        openOn(f, page, page == 1 ? "ListView" : "ListView_DaKai", page == 1 ? "NaoZhong_XiuGai" : "DaKai_XiuGai",
               [&](QWidget* d) {
                   // Button1 opens a second modal over the edit dialog; fileTypeCombo is the file
                   // dialog's filter box, and reject closes it so the edit dialog can be closed by
                   // openOn.
                   whenModalShown([&](QWidget* modal) {
                       auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                       QVERIFY(types);
                       for (int i = 0; i < types->count(); ++i)
                           shown << types->itemText(i);
                       qobject_cast<QDialog*>(modal)->reject();
                   });
                   control<QPushButton>(d, "Button1")->click();
               });
        QCOMPARE(shown, filters);
    }
};

CONFIG_TEST_MAIN(TestPlanModifyDialog)
#include "tst_plan_modify_dialog.moc"
