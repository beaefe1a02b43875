/*
 * Drives the four plan editors (alarm, shutdown, launch and countdown) on a ConfigWindowFixture
 * window whose clock starts at 2011-4-6 8:30:00.300. Tests fill controls found by object name,
 * answer message boxes in advance through the fixture, and click a save, listen or browse button.
 * They then compare the boxes shown, the plan table's rows, the settings file, the notices to the
 * agent, the list columns and the preview calls. Refused saves are checked against a snapshot that
 * must stay the same, and accepted ones end in verifySaved.
 */
#include "config_window_fixture.h"
#include "page_control.h"
#include "settings_keys.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QToolButton>

using namespace PlanTexts;

// The four editors: each check in its order with nothing written, and each save with its
// row, its settings, its notice, and the lists and counters after it.
class TestPlanEditors : public QObject
{
    Q_OBJECT

    // 2011-4-6 is a Wednesday (三).
    const QDateTime m_now{QDate(2011, 4, 6), QTime(8, 30, 0, 300)};

    // The settings file's bytes and the table's row count, taken before an action that must change
    // neither.
    struct Snapshot
    {
        QByteArray settings;
        int rows;
    };
    static Snapshot snapshot(ConfigWindowFixture& f) { return {f.settingsBytes(), f.table().rowCount()}; }

    // Besides the bytes and the row count, a refused save must send the agent no notice.
    static void verifyNothingWritten(ConfigWindowFixture& f, const Snapshot& before)
    {
        QCOMPARE(f.settingsBytes(), before.settings);
        QCOMPARE(f.table().rowCount(), before.rows);
        QVERIFY(f.notices().isEmpty());
    }

    static void choosePeriod(ConfigWindowFixture& f, const QString& radio)
    {
        auto* button = f.find<QAbstractButton>(radio);
        // A real click at x=8, near the indicator, so the button's clicked handlers run as they do
        // for a user; setChecked would not emit clicked.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QVERIFY(button->isChecked());
    }

    static void openEditor(ConfigWindowFixture& f, int page)
    {
        // Indexed by page minus one: page 1 alarm, 2 shutdown, 3 launch, 4 countdown. Callers pass
        // only 1 to 4.
        const char* newButtons[] = {"NaoZhong_XinJian", "GuanJi_XinJian", "DaKai_XinJian", "Dao_XinJian"};
        f.window().pageControl()->setCurrentIndex(page);
        f.click(QString::fromLatin1(newButtons[page - 1]));
    }

    static void verifySaved(ConfigWindowFixture& f, const QString& editorPanel, const QString& clearButton,
                            const QString& notice)
    {
        // Exactly one notice for the agent, with the editor's own text.
        QCOMPARE(f.notices(), QStringList{notice});
        QVERIFY(f.find<QWidget>(editorPanel)->isHidden());
        QVERIFY(f.find<QPushButton>(clearButton)->isEnabled());
        // A single plan in the table gives this count.
        QCOMPARE(f.find<QLabel>("Label7")->text(), QStringLiteral("共有1个任务正在进行"));
    }

private slots:
    void periodsEnableWhatTheyUse_data()
    {
        // The control numbers are 2 alarm, 3 launch and 4 shutdown, not the page numbers.
        QTest::addColumn<QString>("prefix"); // the editor's number in the control names
        QTest::newRow("alarm") << "2";
        QTest::newRow("launch") << "3";
        QTest::newRow("shutdown") << "4";
    }

    void periodsEnableWhatTheyUse()
    {
        QFETCH(QString, prefix);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        const auto control = [&](const QString& name) { return f.find<QWidget>(name.arg(prefix)); };
        // weekday box, date picker, day-of-month box per radio button
        const bool expected[5][3] = {{false, true, false}, {false, false, false}, {true, false, false},
                                     {false, false, false}, {false, false, true}};
        // The row expected[radio - 1] says which boxes each period enables: once the date picker,
        // weekly the weekday box, monthly the day-of-month box, and daily and work days none. The
        // radios go in the order 3, 5, 2, 4, 1, so each step turns off a box the previous period
        // enabled.
        for (int radio : {3, 5, 2, 4, 1}) {
            choosePeriod(f, QStringLiteral("RadioButton%1_%2").arg(prefix).arg(radio));
            QCOMPARE(control("ComboBox%1_1")->isEnabled(), expected[radio - 1][0]);
            QCOMPARE(control("DateTimePicker%1_2")->isEnabled(), expected[radio - 1][1]);
            QCOMPARE(control("ComboBox%1_2")->isEnabled(), expected[radio - 1][2]);
            // The time picker is used by every period and stays enabled.
            QVERIFY(control("DateTimePicker%1_1")->isEnabled());
        }
    }

    void alarmChecks_data()
    {
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        // Music is checked before text: with both missing, the music warning comes.
        QTest::newRow("no music, no text") << "" << "" << "您尚未选择播放音乐！";
        QTest::newRow("no music") << "" << "起床" << "您尚未选择播放音乐！";
        QTest::newRow("no text") << "/m/a.mp3" << "" << "您尚未输入提醒内容";
    }

    void alarmChecks()
    {
        QFETCH(QString, music);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        const Snapshot before = snapshot(f);
        f.find<QLineEdit>("Edit2_1")->setText(music);
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(text);
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button2_3"));
        // Exactly one box, a warning titled 警告. verifyNothingWritten then shows that no settings
        // byte, row or notice changed.
        QCOMPARE(f.messages().shown(), (QList<ConfigMessageBox::Shown>{
                                           {ConfigMessageBox::Kind::Warning, QStringLiteral("警告"), warning}}));
        verifyNothingWritten(f, before);
    }

    void alarmSave_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("monthDay");
        QTest::addColumn<QStringList>("periodWeekdayDate");
        QTest::newRow("仅一次") << "RadioButton2_1" << "" << QStringList{kOnce, kNone, "2011-4-6"};
        QTest::newRow("每天") << "RadioButton2_2" << "" << QStringList{kDaily, kNone, kNone};
        // 2011-4-6 is a Wednesday, so the weekday box starts at 三 and is saved as it is.
        QTest::newRow("每周, weekday left at today") << "RadioButton2_3" << "" << QStringList{kWeekly, "三", kNone};
        QTest::newRow("工作日") << "RadioButton2_4" << "" << QStringList{kWorkday, kNone, kNone};
        // A typed day of month is stored in the date column.
        QTest::newRow("每月, 15 typed") << "RadioButton2_5" << "15" << QStringList{kMonthly, kNone, "15"};
    }

    void alarmSave()
    {
        QFETCH(QString, radio);
        QFETCH(QString, monthDay);
        QFETCH(QStringList, periodWeekdayDate);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.click(QStringLiteral("NaoZhong_XinJian"));
        choosePeriod(f, radio);
        if (!monthDay.isEmpty())
            f.find<QComboBox>("ComboBox2_2")->setCurrentText(monthDay);
        f.find<QTimeEdit>("DateTimePicker2_1")->setTime(QTime(7, 5, 0));
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/home/用户/音乐/起床.mp3"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("第一行\n第二行"));
        // Cleared so that only the calls made by the save remain.
        f.preview.calls.clear();
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button2_3"));

        // 7:05 has passed today: a one-off plan is saved, and the box says it never runs.
        const QString note = periodWeekdayDate[0] == kOnce ? QStringLiteral("\n注意：所设时间已经过去，此计划不会执行。")
                                                           : QString();
        QCOMPARE(f.messages().shown(), (QList<ConfigMessageBox::Shown>{
                                           {ConfigMessageBox::Kind::Information, QStringLiteral("提示"),
                                            QStringLiteral("恭喜您，计划保存成功！您可以继续设置定时提醒计划。") + note}}));
        const QList<PlanRecord> rows = f.table().rows();
        QCOMPARE(rows.size(), 1);
        // Fields in the order id, kind, weekday, date, time, file, content, period. The id is
        // copied from the saved row, so only the other fields are compared.
        PlanRecord expected{rows.first().id, kReminder, periodWeekdayDate[1], periodWeekdayDate[2], "7:05:00",
                            "/home/用户/音乐/起床.mp3", "第一行\n第二行", periodWeekdayDate[0]};
        QCOMPARE(rows.first(), expected);
        const SettingsFile settings = f.settings();
        // The folder setting is the music path up to and including its last slash.
        QCOMPARE(settings.readText(SettingKeys::kAlarmFolder), QStringLiteral("/home/用户/音乐/"));
        QCOMPARE(settings.readText(SettingKeys::kAlarmMusic), QStringLiteral("/home/用户/音乐/起床.mp3"));
        QCOMPARE(settings.readText(SettingKeys::kAlarmText), QStringLiteral("第一行\n第二行"));
        // Saving stops the preview once.
        QCOMPARE(f.preview.calls, QStringList{"stop"});
        // Column 0 of the alarm list shows the period.
        QCOMPARE(f.listTexts("ListView", 0), QStringList{periodWeekdayDate[0]});
        QCOMPARE(f.find<QLabel>("Label8")->text(), QStringLiteral("其中有1个是闹钟任务"));
        verifySaved(f, "Panel_naoxinjian", "NaoZhong_QingKong", "新建响铃");
        // The editor keeps the saved values for the next plan.
        QCOMPARE(f.find<QPlainTextEdit>("Memo2_1")->toPlainText(), QStringLiteral("第一行\n第二行"));
    }

    void alarmSettingsRefusedStopsTheSave()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("起床"));
        // config.ini readable but on a file system that takes no writes, even from root.
        QFile::remove(QDir(f.folder()).filePath(QStringLiteral("config.ini")));
        // /proc/version can be read but not written, so the save fails when it writes the
        // settings.
        QVERIFY(QFile::link(QStringLiteral("/proc/version"), QDir(f.folder()).filePath(QStringLiteral("config.ini"))));
        configApp().errorBox().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button2_3"));
        // The error goes to the application-wide error box, not the fixture's messages. No row is
        // added, because the settings are written before the row.
        QCOMPARE(configApp().errorBox().shown().last().kind, ConfigMessageBox::Kind::Error);
        QVERIFY(configApp().errorBox().shown().last().text.startsWith(QStringLiteral("Unable to write to")));
        QCOMPARE(f.table().rowCount(), 0);
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(f.notices().isEmpty());
    }

    void shutdownSave_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("delay"); // empty: left at its preset
        QTest::addColumn<QStringList>("periodWeekdayDateContent");
        // Left untouched, the delay box holds 30.
        QTest::newRow("仅一次, default delay") << "RadioButton4_1" << "" << QStringList{kOnce, kNone, "2011-4-6", "30"};
        // The delay is stored as text even when it is no number, both in the content column and
        // under kShutdownDelay.
        QTest::newRow("每周, typed abc") << "RadioButton4_3" << "abc" << QStringList{kWeekly, "三", kNone, "abc"};
        QTest::newRow("工作日, 0") << "RadioButton4_4" << "0" << QStringList{kWorkday, kNone, kNone, "0"};
    }

    void shutdownSave()
    {
        QFETCH(QString, radio);
        QFETCH(QString, delay);
        QFETCH(QStringList, periodWeekdayDateContent);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        choosePeriod(f, radio);
        if (!delay.isEmpty())
            f.find<QComboBox>("ComboBox4_3")->setCurrentText(delay);
        f.find<QTimeEdit>("DateTimePicker4_1")->setTime(QTime(23, 0, 0));
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button4_1"));

        QCOMPARE(f.messages().shownTexts(), QStringList{"恭喜您，计划保存成功！"});
        const QList<PlanRecord> rows = f.table().rows();
        QCOMPARE(rows.size(), 1);
        const auto& v = periodWeekdayDateContent;
        QCOMPARE(rows.first(), (PlanRecord{rows.first().id, kShutdown, v[1], v[2], "23:00:00", kNone, v[3], v[0]}));
        QCOMPARE(f.settings().readText(SettingKeys::kShutdownDelay), v[3]);
        // Column 1 of the shutdown list shows the delay.
        QCOMPARE(f.listTexts("ListView_GuanJi", 1), QStringList{v[3]});
        verifySaved(f, "Panel_guanjixinjian", "GuanJi_QingKong", "新建关机");
    }

    // A one-off moment that is not after now is saved as set, and the box says it never runs.
    void passedOneOffIsSavedWithANote_data()
    {
        QTest::addColumn<int>("page"); // 1 alarm, 2 shutdown, 3 launch
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("passed");
        const QDate today = m_now.date();
        // The clock is at 8:30:00.300, so a moment at or before this second counts as passed,
        // while 8:30:01 is ahead.
        QTest::newRow("alarm, a second ago") << 1 << "RadioButton2_1" << today << QTime(8, 29, 59) << true;
        QTest::newRow("alarm, this second") << 1 << "RadioButton2_1" << today << QTime(8, 30, 0) << true;
        QTest::newRow("alarm, next second") << 1 << "RadioButton2_1" << today << QTime(8, 30, 1) << false;
        // A repeating period never gets the note, whatever its time.
        QTest::newRow("alarm, daily at a past time") << 1 << "RadioButton2_2" << today << QTime(7, 0, 0) << false;
        // Date and time are judged together: yesterday at 23:00 has passed, tomorrow at 1:00 has
        // not.
        QTest::newRow("shutdown, yesterday later in the day")
            << 2 << "RadioButton4_1" << today.addDays(-1) << QTime(23, 0, 0) << true;
        QTest::newRow("shutdown, tomorrow earlier in the day")
            << 2 << "RadioButton4_1" << today.addDays(1) << QTime(1, 0, 0) << false;
        QTest::newRow("launch, this morning") << 3 << "RadioButton3_1" << today << QTime(8, 0, 0) << true;
        QTest::newRow("launch, weekly at a past time") << 3 << "RadioButton3_3" << today << QTime(8, 0, 0) << false;
    }

    void passedOneOffIsSavedWithANote()
    {
        QFETCH(int, page);
        QFETCH(QString, radio);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, passed);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, page);
        // Index 0 is unused so that page numbers index these arrays directly. The control numbers
        // differ from the page numbers.
        const QString pickers[] = {"", "DateTimePicker2_", "DateTimePicker4_", "DateTimePicker3_"};
        const QString saveButtons[] = {"", "Button2_3", "Button4_1", "Button3_3"};
        choosePeriod(f, radio);
        f.find<QTimeEdit>(pickers[page] + QLatin1Char('1'))->setTime(time);
        // Only the one-off radios, whose names end in _1, use the date picker.
        if (radio.endsWith(QLatin1String("_1")))
            f.find<QDateEdit>(pickers[page] + QLatin1Char('2'))->setDate(date);
        // The fields of every editor are filled, so whichever page is saved passes its checks.
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("起床"));
        f.find<QLineEdit>("Edit3_1")->setText(QStringLiteral("/bin/true"));
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(saveButtons[page]);

        QCOMPARE(f.table().rowCount(), 1);
        QCOMPARE(f.messages().shown().size(), 1);
        QCOMPARE(f.messages().shown().first().kind, ConfigMessageBox::Kind::Information);
        // The alarm's success text is longer than that of the other two editors.
        const QString success = page == 1 ? QStringLiteral("恭喜您，计划保存成功！您可以继续设置定时提醒计划。")
                                          : QStringLiteral("恭喜您，计划保存成功！");
        QCOMPARE(f.messages().shown().first().text,
                 passed ? success + QStringLiteral("\n注意：所设时间已经过去，此计划不会执行。") : success);
    }

    void shutdownAndLaunchChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no delay") << "ComboBox4_3" << "Button4_1" << "您尚未设置关机延迟时间！";
        QTest::newRow("no program") << "Edit3_1" << "Button3_3" << "您尚未选择要打开的程序!";
        // Button3_2 with an empty Edit3_1 warns with its own text and writes nothing.
        QTest::newRow("nothing to try") << "Edit3_1" << "Button3_2" << "没有可以打开的文件,请选择文件的路径！";
    }

    void shutdownAndLaunchChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, warning);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // A combo box is emptied through its text, a line edit by clear.
        if (field.startsWith(QLatin1String("ComboBox")))
            f.find<QComboBox>(field)->setCurrentText(QString());
        else
            f.find<QLineEdit>(field)->clear();
        const Snapshot before = snapshot(f);
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(button);
        QCOMPARE(f.messages().shown().size(), 1);
        QCOMPARE(f.messages().shown().first().kind, ConfigMessageBox::Kind::Warning);
        QCOMPARE(f.messages().shown().first().text, warning);
        verifyNothingWritten(f, before);
    }

    void launchSave()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        choosePeriod(f, QStringLiteral("RadioButton3_5"));
        f.find<QTimeEdit>("DateTimePicker3_1")->setTime(QTime(9, 0, 0));
        f.find<QLineEdit>("Edit3_1")->setText(QStringLiteral("/home/用户/文档/周报.odt"));
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button3_3"));

        QCOMPARE(f.messages().shownTexts(), QStringList{"恭喜您，计划保存成功！"});
        const QList<PlanRecord> rows = f.table().rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (PlanRecord{rows.first().id, kLaunch, kNone, "6号", "9:00:00",
                                           "/home/用户/文档/周报.odt", kNone, kMonthly}));
        QCOMPARE(f.settings().readText(SettingKeys::kLaunchFile), QStringLiteral("/home/用户/文档/周报.odt"));
        QCOMPARE(f.settings().readText(SettingKeys::kLaunchFolder), QStringLiteral("/home/用户/文档/"));
        QCOMPARE(f.listTexts("ListView_DaKai", 6), QStringList{"/home/用户/文档/周报.odt"});
        verifySaved(f, "Panel_openxinjian", "DaKai_QingKong", "新建打开");
    }

    void countdownChecks_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        const QString m = QStringLiteral("/m/c.wma");
        const QString t = QStringLiteral("收菜");
        // The boxes are checked as days, hours, minutes, seconds, then music, then text. Each row
        // fills one more field, so the next warning comes.
        QTest::newRow("days") << QStringList{"", "", "", ""} << "" << "" << "您尚未选择倒数天数";
        QTest::newRow("hours") << QStringList{"0", "", "", ""} << "" << "" << "您尚未选择倒数小时";
        QTest::newRow("minutes") << QStringList{"0", "0", "", ""} << "" << "" << "您尚未选择倒数分钟";
        QTest::newRow("seconds") << QStringList{"0", "0", "0", ""} << "" << "" << "您尚未选择倒数秒钟";
        QTest::newRow("music") << QStringList{"0", "0", "0", "1"} << "" << "" << "您尚未选择播放音乐！";
        QTest::newRow("text") << QStringList{"0", "0", "0", "1"} << m << "" << "您尚未输入提醒内容";
        // 24856 days are 2 147 558 400 s, above 2 147 483 647, the largest 32-bit signed number;
        // 24855 days (2 147 472 000 s) would fit.
        QTest::newRow("beyond 32 bits of seconds") << QStringList{"24856", "0", "0", "0"} << m << t
                                                   << "倒数时间太长，最长约为68年，请重新设置！";
        // Over at once: it would neither ring nor be listed, and its row would stay.
        const QString notAhead = QStringLiteral("倒计时时间必须大于0秒！");
        QTest::newRow("zero") << QStringList{"0", "0", "0", "0"} << m << t << notAhead;
        // -1 minute plus 60 s totals 0 s, so the parts are summed before the check.
        QTest::newRow("parts adding up to zero") << QStringList{"0", "0", "-1", "60"} << m << t << notAhead;
        // An hour below zero gives -3600 s in all, and a total below zero gets the same warning as
        // zero.
        QTest::newRow("an hour below zero") << QStringList{"0", "-1", "0", "0"} << m << t << notAhead;
    }

    void countdownChecks()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, music);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        for (int i = 0; i < 4; ++i)
            f.find<QComboBox>(QStringLiteral("ComboBox9_%1").arg(i + 1))->setCurrentText(boxes[i]);
        f.find<QLineEdit>("Edit9_1")->setText(music);
        f.find<QPlainTextEdit>("Memo9_1")->setPlainText(text);
        const Snapshot before = snapshot(f);
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button9_3"));
        QCOMPARE(f.messages().shown(), (QList<ConfigMessageBox::Shown>{
                                           {ConfigMessageBox::Kind::Warning, QStringLiteral("警告"), warning}}));
        verifyNothingWritten(f, before);
    }

    void countdownStart_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("remaining");
        // From 8:30:00.300, one day ends at 2011-4-7 8:30:00. 0.3 s have already gone, so the list
        // shows 86399 s left.
        QTest::newRow("one day") << QStringList{"1", "0", "0", "0"} << "2011-4-7" << "8:30:00" << QStringList{"86399"};
        // +1 h -30 min +5 s is 1805 s, so 8:30:00 becomes 9:00:05, and 1804 s remain after the 0.3
        // s already gone.
        QTest::newRow("signed parts") << QStringList{"0", "+1", "-30", "5"} << "2011-4-6" << "9:00:05"
                                      << QStringList{"1804"};
    }

    void countdownStart()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QStringList, remaining);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.click(QStringLiteral("Dao_XinJian"));
        for (int i = 0; i < 4; ++i)
            f.find<QComboBox>(QStringLiteral("ComboBox9_%1").arg(i + 1))->setCurrentText(boxes[i]);
        f.find<QLineEdit>("Edit9_1")->setText(QStringLiteral("/m/铃声.wma"));
        f.find<QPlainTextEdit>("Memo9_1")->setPlainText(QStringLiteral("收菜"));
        f.preview.calls.clear();
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button9_3"));

        QCOMPARE(f.messages().shownTexts(), QStringList{"倒计时开始了！"});
        QCOMPARE(f.notices(), QStringList{"新建倒计时"});
        const SettingsFile settings = f.settings();
        QCOMPARE(settings.readText(SettingKeys::kCountdownDays), boxes[0]);
        QCOMPARE(settings.readText(SettingKeys::kCountdownHours), boxes[1]);
        QCOMPARE(settings.readText(SettingKeys::kCountdownMinutes), boxes[2]);
        QCOMPARE(settings.readText(SettingKeys::kCountdownSeconds), boxes[3]);
        QCOMPARE(settings.readText(SettingKeys::kCountdownText), QStringLiteral("收菜"));
        QCOMPARE(settings.readText(SettingKeys::kCountdownMusic), QStringLiteral("/m/铃声.wma"));
        QCOMPARE(settings.readText(SettingKeys::kCountdownFolder), QStringLiteral("/m/"));
        // Unlike the other saves, starting a countdown makes no preview call.
        QVERIFY(f.preview.calls.isEmpty());
        QVERIFY(f.find<QWidget>("Panel_daoxinjian")->isHidden());
        QVERIFY(f.find<QPushButton>("Dao_QingKong")->isEnabled());
        QCOMPARE(f.listTexts("ListView_Dao", 4), remaining);
        const QList<PlanRecord> rows = f.table().rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (PlanRecord{rows.first().id, kCountdown, kNone, date, time, "/m/铃声.wma", "收菜", kNone}));
        // The window's countdown timer is running once a countdown exists.
        QVERIFY(f.window().findChild<QTimer*>("DaoJiShi")->isActive());
    }

    void agentHearsOfThePlanWhileTheBoxIsOpen_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("saveButton");
        QTest::addColumn<QString>("notice");
        QTest::newRow("alarm") << 1 << "Button2_3" << "新建响铃";
        QTest::newRow("shutdown") << 2 << "Button4_1" << "新建关机";
        QTest::newRow("launch") << 3 << "Button3_3" << "新建打开";
        QTest::newRow("countdown") << 4 << "Button9_3" << "新建倒计时";
    }

    // The editors preset a one-off plan 5 s ahead: an agent told only after the user closed
    // the box would let it pass unfired.
    void agentHearsOfThePlanWhileTheBoxIsOpen()
    {
        QFETCH(int, page);
        QFETCH(QString, saveButton);
        QFETCH(QString, notice);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, page);
        // Every editor's fields are filled so the chosen one saves; the countdown gets 30 s so its
        // total is not zero.
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("起床"));
        f.find<QLineEdit>("Edit3_1")->setText(QStringLiteral("/bin/true"));
        f.find<QComboBox>("ComboBox9_4")->setCurrentText(QStringLiteral("30"));
        f.find<QLineEdit>("Edit9_1")->setText(QStringLiteral("/m/c.wma"));
        f.find<QPlainTextEdit>("Memo9_1")->setPlainText(QStringLiteral("收菜"));

        QStringList heard;
        int rows = 0;
        bool boxShown = false;
        // Runs while the success box is open, so the row and the notice must already be there at
        // that moment.
        f.whenMessageBoxShown([&](QMessageBox* box) {
            boxShown = true;
            rows = f.table().rowCount();
            heard = f.notices();
            f.answer(box, QMessageBox::Ok);
        });
        f.click(saveButton);
        QVERIFY(boxShown);
        QCOMPARE(rows, 1);
        QCOMPARE(heard, QStringList{notice});
        QVERIFY(f.notices().isEmpty()); // once
    }

    void countdownBoxThatIsNoNumber()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // A minutes box that is no integer stops the save with an error box from the application.
        f.find<QComboBox>("ComboBox9_3")->setCurrentText(QStringLiteral("十"));
        // The error box belongs to the whole application, so entries left by earlier tests are
        // cleared first.
        configApp().errorBox().clearShown();
        configApp().errorBox().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("Button9_3"));
        QCOMPARE(configApp().errorBox().shownTexts(), QStringList{"'十' is not a valid integer value"});
        QCOMPARE(f.settings().readText(SettingKeys::kCountdownMinutes), QStringLiteral("十")); // written before
        QCOMPARE(f.table().rowCount(), 0);
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(f.notices().isEmpty());
    }

    void typedValuesStayOutOfTheFixedLists_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("radio"); // the period that enables the box; empty: always on
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("weekday") << 1 << "RadioButton2_3" << "ComboBox2_1" << "8";
        QTest::newRow("day of month") << 1 << "RadioButton2_5" << "ComboBox2_2" << "32";
        QTest::newRow("launch day of month") << 3 << "RadioButton3_5" << "ComboBox3_2" << "0";
        QTest::newRow("shutdown weekday") << 2 << "RadioButton4_3" << "ComboBox4_1" << "7";
        // Boxes with no radio here are enabled under every period.
        QTest::newRow("shutdown delay") << 2 << "" << "ComboBox4_3" << "100";
        QTest::newRow("countdown days") << 4 << "" << "ComboBox9_1" << "99";
        QTest::newRow("countdown hours") << 4 << "" << "ComboBox9_2" << "25";
        QTest::newRow("countdown minutes") << 4 << "" << "ComboBox9_3" << "60";
        QTest::newRow("countdown seconds") << 4 << "" << "ComboBox9_4" << "75";
    }

    void typedValuesStayOutOfTheFixedLists()
    {
        QFETCH(int, page);
        QFETCH(QString, radio);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, page);
        if (!radio.isEmpty())
            choosePeriod(f, radio);
        auto* combo = f.find<QComboBox>(box);
        QVERIFY(combo->isVisible() && combo->isEnabled());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);

        // Replaces the whole text, and Return then commits it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), typed); // kept as typed, for the save
        QStringList after;
        for (int i = 0; i < combo->count(); ++i)
            after << combo->itemText(i);
        // An editable QComboBox by default adds a text committed with Return as a new item. Here
        // the item list must stay as it was.
        QCOMPARE(after, items);
    }

    void fileDialogsShowTheirFilterNames_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("browseButton");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<bool>("mayBeMissing");
        const QStringList music{"支持的格式*.mp3;*.wav", "所有文件"};
        QTest::newRow("alarm music") << 1 << "Button2_1" << "Edit2_1" << music << true;
        QTest::newRow("countdown music") << 4 << "Button9_1" << "Edit9_1" << music << true;
        // The program dialog offers only the all-files filter.
        QTest::newRow("launch program") << 3 << "Button3_1" << "Edit3_1" << QStringList{"所有文件"} << false;
    }

    void fileDialogsShowTheirFilterNames()
    {
        QFETCH(int, page);
        QFETCH(QString, browseButton);
        QFETCH(QString, field);
        QFETCH(QStringList, filters);
        QFETCH(bool, mayBeMissing);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, page);
        // A music file not there yet is taken; a program must exist.
        const QString chosen = mayBeMissing ? QDir(f.folder()).filePath(QStringLiteral("还没有的歌.mp3"))
                                            : f.tablePath();
        QStringList shown;
        bool accepted = false;
        whenModalShown([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // fileTypeCombo and buttonBox are child names in Qt's own widget-based QFileDialog,
            // and the test needs that dialog, not a native one.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            dialog->selectFile(chosen);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
            // For a file that must exist, the button waits for the folder to be read.
            if (!mayBeMissing)
                QTRY_VERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
            buttons->button(QDialogButtonBox::Open)->click();
            // The dialog hides when it accepts. Otherwise it is rejected, so the modal loop ends
            // and accepted stays false.
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
        f.click(browseButton);
        QCOMPARE(shown, filters);
        QVERIFY(accepted);
        QCOMPARE(f.find<QLineEdit>(field)->text(), chosen);
    }

    // What 试听 plays ends when the editor is left, whichever way.
    void listeningEndsWithTheEditor_data()
    {
        QTest::addColumn<int>("page"); // 1 alarm, 4 countdown
        QTest::addColumn<QString>("leave");
        // Eight rows: alarm and countdown, each with the four ways of leaving.
        for (const auto& [page, name] : {std::pair{1, "alarm"}, std::pair{4, "countdown"}}) {
            for (const char* leave : {"返回列表", "another tab", "window closed", "saved"})
                QTest::addRow("%s, %s", name, leave) << page << QString::fromUtf8(leave);
        }
    }

    void listeningEndsWithTheEditor()
    {
        QFETCH(int, page);
        QFETCH(QString, leave);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, page);
        const bool alarm = page == 1;
        f.find<QLineEdit>(alarm ? "Edit2_1" : "Edit9_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QPlainTextEdit>(alarm ? "Memo2_1" : "Memo9_1")->setPlainText(QStringLiteral("起床"));
        // The countdown needs a total above zero for the saved case.
        f.find<QComboBox>("ComboBox9_4")->setCurrentText(QStringLiteral("30"));
        const QString listen = alarm ? QStringLiteral("Button_naoShiTing") : QStringLiteral("Button9_2");
        f.click(listen);
        QCOMPARE(f.find<QPushButton>(listen)->text(), QStringLiteral("暂停"));
        // From here only the calls made while leaving are recorded, and each way must give exactly
        // one stop.
        f.preview.calls.clear();

        if (leave == QStringLiteral("返回列表")) {
            f.click(alarm ? QStringLiteral("Button_naoquxiao") : QStringLiteral("Button_daoquxiao"));
        } else if (leave == QStringLiteral("another tab")) {
            auto* tab = f.find<QToolButton>("TabSheet_guanji_Tab");
            QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
            // Tab index 2 is the shutdown page.
            QCOMPARE(f.window().pageControl()->currentIndex(), 2);
        } else if (leave == QStringLiteral("window closed")) {
            // close returning true shows the window accepted the close.
            QVERIFY(f.window().close());
        } else {
            f.messages().setNextAnswer(QMessageBox::Ok);
            f.click(alarm ? QStringLiteral("Button2_3") : QStringLiteral("Button9_3"));
            QCOMPARE(f.table().rowCount(), 1);
        }
        QCOMPARE(f.preview.calls, QStringList{"stop"});
        QCOMPARE(f.find<QPushButton>(listen)->text(), QStringLiteral("试听"));
    }

    // 新建 fills in the moment it is pressed, not the one the window opened at: saved at once,
    // a one-off plan is still ahead.
    void newPlanStartsAtTheClick_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("newButton");
        QTest::addColumn<QString>("number"); // of the editor's controls
        QTest::addColumn<QString>("saveButton");
        QTest::newRow("alarm, 新建") << 1 << "NaoZhong_XinJian" << "2" << "Button2_3";
        QTest::newRow("shutdown, 新建") << 2 << "GuanJi_XinJian" << "4" << "Button4_1";
        QTest::newRow("launch, 新建") << 3 << "DaKai_XinJian" << "3" << "Button3_3";
        // Page 0 is the home page, whose buttons also open the alarm and launch editors.
        QTest::newRow("alarm, the home page's 闹钟") << 0 << "Button_Shou1" << "2" << "Button2_3";
        QTest::newRow("launch, the home page's 定时打开程序") << 0 << "Button_Shou3" << "3" << "Button3_3";
    }

    void newPlanStartsAtTheClick()
    {
        QFETCH(int, page);
        QFETCH(QString, newButton);
        QFETCH(QString, number);
        QFETCH(QString, saveButton);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // Three days and six hours on: 2011-4-9 is a Saturday.
        const QDateTime later(QDate(2011, 4, 9), QTime(14, 20, 0));
        f.clock.set(later);
        f.window().pageControl()->setCurrentIndex(page);
        f.click(newButton);
        const auto control = [&](const char* kind, int part) {
            return QStringLiteral("%1%2_%3").arg(QLatin1String(kind), number).arg(part);
        };
        // The time picker gets the click moment plus 5 s: 14:20:00 becomes 14:20:05.
        QCOMPARE(f.find<QTimeEdit>(control("DateTimePicker", 1))->time(), QTime(14, 20, 5));
        QCOMPARE(f.find<QDateEdit>(control("DateTimePicker", 2))->date(), later.date());
        // 2011-4-9 is a Saturday (六) and the ninth day of the month (9号).
        QCOMPARE(f.find<QComboBox>(control("ComboBox", 1))->currentText(), QStringLiteral("六"));
        QCOMPARE(f.find<QComboBox>(control("ComboBox", 2))->currentText(), QStringLiteral("9号"));

        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QPlainTextEdit>("Memo2_1")->setPlainText(QStringLiteral("起床"));
        f.find<QLineEdit>("Edit3_1")->setText(QStringLiteral("/bin/true"));
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(saveButton);
        QCOMPARE(f.messages().shownTexts().size(), 1);
        // No passed note, since 14:20:05 is still ahead of the clock at 14:20:00.
        QVERIFY2(!f.messages().shownTexts().first().contains(QStringLiteral("已经过去")),
                 qPrintable(f.messages().shownTexts().first()));
        // The date is stored without leading zeros.
        QCOMPARE(f.table().rows().first().date, QStringLiteral("2011-4-9"));
    }

    // A time typed or pasted whole is the time, wherever the cursor was; typed into one
    // section, digits still go to that section.
    void timeIsReadWhole_data()
    {
        QTest::addColumn<QString>("start"); // Ctrl+A, or a double-click on the hour or the minutes
        QTest::addColumn<QString>("typed"); // key by key
        QTest::addColumn<QString>("pasted"); // then with Ctrl+V
        QTest::addColumn<QTime>("expected");
        const QString all = QStringLiteral("Ctrl+A");
        const QString hour = QStringLiteral("hour");
        const QString minutes = QStringLiteral("minutes");
        // From 17:00:00.
        QTest::newRow("Ctrl+A, typed") << all << "08:00:00" << "" << QTime(8, 0, 0);
        QTest::newRow("Ctrl+A, typed without the zero") << all << "8:30:15" << "" << QTime(8, 30, 15);
        QTest::newRow("Ctrl+A, typed H:mm") << all << "8:30" << "" << QTime(8, 30, 0);
        // Six digits are read as hhmmss.
        QTest::newRow("Ctrl+A, digits only") << all << "083005" << "" << QTime(8, 30, 5);
        QTest::newRow("Ctrl+A, full-width") << all << "０８：０５：０６" << "" << QTime(8, 5, 6);
        QTest::newRow("hour, typed") << hour << "18:08:30" << "" << QTime(18, 8, 30);
        QTest::newRow("hour, typed one section") << hour << "9" << "" << QTime(9, 0, 0);
        QTest::newRow("minutes, typed whole") << minutes << "18:08:30" << "" << QTime(18, 8, 30);
        // Digits typed into the minutes section change only the minutes.
        QTest::newRow("minutes, typed one section") << minutes << "45" << "" << QTime(17, 45, 0);
        QTest::newRow("Ctrl+A, pasted") << all << "" << "08:00:00" << QTime(8, 0, 0);
        QTest::newRow("hour, pasted") << hour << "" << "18:08:30" << QTime(18, 8, 30);
        QTest::newRow("minutes, pasted H:mm with spaces") << minutes << "" << " 9:15 " << QTime(9, 15, 0);
        QTest::newRow("hour, pasted full-width") << hour << "" << "７：３０：００" << QTime(7, 30, 0);
        // Text that holds no time leaves 17:00:00 as it was.
        QTest::newRow("hour, pasted no time") << hour << "" << "8点" << QTime(17, 0, 0);
        // 25 is no hour, so the paste is ignored.
        QTest::newRow("Ctrl+A, pasted out of range") << all << "" << "25:00:00" << QTime(17, 0, 0);
    }

    void timeIsReadWhole()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QTime, expected);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        openEditor(f, 1);
        auto* field = f.find<QTimeEdit>("DateTimePicker2_1");
        auto* edit = field->findChild<QLineEdit*>();
        field->setTime(QTime(17, 0, 0));
        field->setFocus();
        if (start == QStringLiteral("Ctrl+A")) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        } else {
            const QFontMetrics metrics(edit->font());
            // x=4 lands in the hour digits. The width of 17:0 plus 2 px lands inside the minutes,
            // which a double-click selects as 00.
            const int x = start == QStringLiteral("hour") ? 4 : metrics.horizontalAdvance(QStringLiteral("17:0")) + 2;
            QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
            QCOMPARE(edit->selectedText(), start == QStringLiteral("hour") ? QStringLiteral("17") : QStringLiteral("00"));
        }
        for (const QChar c : typed) {
            if (c == u':') { // as a keyboard sends it: Shift first
                QTest::keyPress(field, Qt::Key_Shift);
                QTest::keyClick(field, ':', Qt::ShiftModifier);
                QTest::keyRelease(field, Qt::Key_Shift);
            } else if (c.unicode() < 0x80) {
                QTest::keyClick(field, c.toLatin1());
            } else { // as an input method in full-width mode sends it
                // A key event with no key code and the character as its text.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
        }
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(field->time(), expected);
        QTest::keyClick(field, Qt::Key_Tab); // the text reads the time when the field is left
        // H:mm:ss shows the hour without a leading zero.
        QCOMPARE(edit->text(), expected.toString(QStringLiteral("H:mm:ss")));
    }

    void listenButtonsShareOneChannel()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        auto* alarmListen = f.find<QPushButton>("Button_naoShiTing");
        auto* countdownListen = f.find<QPushButton>("Button9_2");
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/a.mp3"));
        f.find<QLineEdit>("Edit9_1")->setText(QStringLiteral("/m/c.wma"));

        f.click(QStringLiteral("Button_naoShiTing"));
        QCOMPARE(alarmListen->text(), QStringLiteral("暂停"));
        f.click(QStringLiteral("Button9_2"));
        QCOMPARE(countdownListen->text(), QStringLiteral("暂停"));
        QCOMPARE(alarmListen->text(), QStringLiteral("暂停")); // stopped, caption kept
        // Each open is preceded by a stop, so starting one preview ends the other.
        QCOMPARE(f.preview.calls, (QStringList{"stop", "open /m/a.mp3", "play", "stop", "open /m/c.wma", "play"}));
        f.click(QStringLiteral("Button_naoShiTing"));
        // A click on a button still captioned 暂停 turns it back to 试听.
        QCOMPARE(alarmListen->text(), QStringLiteral("试听"));

        // A file the audio layer refuses, and no file at all.
        f.find<QLineEdit>("Edit2_1")->setText(QStringLiteral("/m/broken.bad"));
        f.messages().setNextAnswer(QMessageBox::Ok);
        // A file the audio layer refuses leaves the caption at 试听 and shows the first message
        // below.
        f.click(QStringLiteral("Button_naoShiTing"));
        QCOMPARE(alarmListen->text(), QStringLiteral("试听"));
        f.find<QLineEdit>("Edit2_1")->clear();
        f.messages().setNextAnswer(QMessageBox::Ok);
        // With no file at all, a second and different message comes.
        f.click(QStringLiteral("Button_naoShiTing"));
        QCOMPARE(f.messages().shownTexts(),
                 (QStringList{"不支持该音乐文件，请更换其它音乐文件！", "没有可以播放的音乐,请选择音乐的路径！"}));
    }
};

CONFIG_TEST_MAIN(TestPlanEditors)
#include "tst_plan_editors.moc"
