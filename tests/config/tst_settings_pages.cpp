/*
 * Tests the configuration window's settings page, stopwatch page, holiday import, status links,
 * tab strip and minimising through ConfigWindowFixture, which gives each test its own folder,
 * settings file and clock. init points XDG_CONFIG_HOME at a temporary folder shared by the test
 * object and removes the autostart entry there before each test, so one test's entry does not
 * reach the next. Tests tick controls by object name, press bsSkinButton2 to save and read
 * config.ini back through SettingsFile. FakeAgentService is exported on the session bus to answer
 * the page's hot-key questions, and UrlCatcher records the http links QDesktopServices would open.
 */
#include "autostart.h"
#include "config_window_fixture.h"
#include "holiday_calendar.h"
#include "hot_key_edit.h"
#include "page_control.h"
#include "settings_keys.h"
#include "settings_page.h"
#include "status_links.h"
#include "stopwatch_page.h"
#include "text_fits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>

// Takes the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Invokable by name because QDesktopServices::setUrlHandler calls the method named "open"
    // through the meta-object; each call appends its url, so the list keeps call order.
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
    QList<QUrl> urls;
};

// The settings page, the stopwatch, the status links, the tab strip's click and minimising.
// Answers for the agent what the page asks of it.
class FakeAgentService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.yueshi.Agent")
public:
    QStringList unregistered;
    // One shared reason: HotKeyProblems maps every unregistered key to this same text, empty when
    // no reason is given.
    QString why; // of each unregistered key
public slots:
    // Only slots marked Q_SCRIPTABLE are exported, matching ExportScriptableSlots in the
    // registration below.
    Q_SCRIPTABLE QStringList UnregisteredHotKeys() const { return unregistered; }
    Q_SCRIPTABLE QVariantMap HotKeyProblems() const
    {
        QVariantMap problems;
        for (const QString& key : unregistered)
            problems.insert(key, why);
        return problems;
    }
};

class TestSettingsPages : public QObject
{
    Q_OBJECT

    const QDateTime m_now{QDate(2011, 4, 3), QTime(23, 59, 59)};
    // One temporary folder for the whole test object, used as XDG_CONFIG_HOME, where the autostart
    // folder lives.
    QTemporaryDir m_configHome;

    // Names of the checked RadioButtonS_first..last, inclusive, in order; 1–4 are the announcement
    // modes and 5–7 the periods, and an empty list means none is checked.
    static QStringList tickedRadios(ConfigWindowFixture& f, int first, int last)
    {
        QStringList ticked;
        for (int i = first; i <= last; ++i) {
            if (f.find<QRadioButton>(QStringLiteral("RadioButtonS_%1").arg(i))->isChecked())
                ticked << QStringLiteral("RadioButtonS_%1").arg(i);
        }
        return ticked;
    }

    // Check boxes and radio buttons take a click on their caption, not beside it.
    static void tick(ConfigWindowFixture& f, const QString& name)
    {
        auto* button = f.find<QAbstractButton>(name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        button->click();
    }

    // An agent program in folder, as the dist folder has one; it only ends when started.
    static QString placeAgent(const QString& folder)
    {
        const QString agent = QDir(folder).filePath(QStringLiteral("yueshi_jk"));
        QFile file(agent);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return agent;
    }

    // Saves and expects exactly one information box and one 重新设置 notice. Both lists are compared
    // whole, so a second call in a test needs clearShown first.
    static void saveAndExpectSuccess(ConfigWindowFixture& f)
    {
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("bsSkinButton2"));
        QCOMPARE(f.messages().shownTexts(), QStringList{"恭喜您，设置保存成功！"});
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Information);
        QCOMPARE(f.notices(), QStringList{"重新设置"});
    }

private slots:
    void init()
    {
        // Set before Autostart::remove so the removal acts on the temporary folder and not the
        // user's own.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        Autostart::remove();
        // The application's errorBox outlives each fixture, so its record is cleared per test.
        configApp().errorBox().clearShown();
    }

    void firstStartShowsTheDefaults()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // Defaults: announcement mode 3, period 5, ring interval 0 out of 21 choices, every
        // weekday a workday, hot keys Ctrl+F3 and Ctrl+F5, autostart off, and no message.
        QCOMPARE(tickedRadios(f, 1, 4), QStringList{"RadioButtonS_3"});
        QCOMPARE(tickedRadios(f, 5, 7), QStringList{"RadioButtonS_5"});
        QCOMPARE(f.find<QComboBox>("ComboBoxS_1")->currentText(), QStringLiteral("0"));
        QCOMPARE(f.find<QComboBox>("ComboBoxS_1")->count(), 21);
        for (int day = 1; day <= 7; ++day)
            QVERIFY(f.find<QCheckBox>(QStringLiteral("CheckBox%1").arg(day))->isChecked());
        QCOMPARE(f.find<QCheckBox>("CheckBox7")->text(), QStringLiteral("星期日"));
        QCOMPARE(f.find<QLineEdit>("HotKey1")->text(), QStringLiteral("Ctrl+F3"));
        QCOMPARE(f.find<QLineEdit>("HotKey2")->text(), QStringLiteral("Ctrl+F5"));
        QVERIFY(!f.find<QCheckBox>("CheckBoxS_1")->isChecked());
        QVERIFY(f.messages().shown().isEmpty());
    }

    void storedValuesAreShownAndNotReRead()
    {
        ConfigWindowFixture f(m_now);
        SettingsFile settings = f.settings();
        // Mode 7 matches none of radios 1–4, so none is ticked; period 2 ticks RadioButtonS_6, as
        // radios 5–7 stand for periods 1–3.
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("7"));
        settings.writeText(SettingKeys::kAnnouncePeriod, QStringLiteral("2"));
        settings.writeText(SettingKeys::kRingInterval, QStringLiteral("45"));
        // An empty value unticks that weekday, while an absent key, as for the Wednesday box
        // CheckBox3, leaves it ticked.
        settings.writeText(SettingKeys::workday(QStringLiteral("星期二")), QString());
        // Read as hexadecimal text and written back on save as decimal 16498, the same number
        // (0x40 × 256 + 0x72).
        settings.writeText(SettingKeys::kHideHotKey, QStringLiteral("0x4072"));
        settings.writeText(SettingKeys::kSpeakHotKey, QStringLiteral("41075")); // Shift+Alt+F4
        Autostart::write(placeAgent(f.folder()));
        QVERIFY(f.open());
        QVERIFY(tickedRadios(f, 1, 4).isEmpty());
        QCOMPARE(tickedRadios(f, 5, 7), QStringList{"RadioButtonS_6"});
        QCOMPARE(f.find<QComboBox>("ComboBoxS_1")->currentText(), QStringLiteral("45"));
        QVERIFY(!f.find<QCheckBox>("CheckBox2")->isChecked());
        QVERIFY(f.find<QCheckBox>("CheckBox3")->isChecked());
        QCOMPARE(f.find<QLineEdit>("HotKey1")->text(), QStringLiteral("Ctrl+F3"));
        QCOMPARE(f.find<QLineEdit>("HotKey2")->text(), QStringLiteral("Shift+Alt+F4"));
        QVERIFY(f.find<QCheckBox>("CheckBoxS_1")->isChecked());

        // The agent's tray switches the announcement on meanwhile: the page does not follow,
        // and an unticked mode leaves the key to the agent.
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("1"));
        f.window().pageControl()->setCurrentIndex(6);
        QVERIFY(tickedRadios(f, 1, 4).isEmpty());
        saveAndExpectSuccess(f);
        QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), QStringLiteral("1"));
        QCOMPARE(settings.readText(SettingKeys::kHideHotKey), QStringLiteral("16498"));
        // The weekday stored as empty is saved back as 0.
        QCOMPARE(settings.readText(SettingKeys::workday(QStringLiteral("星期二"))), QStringLiteral("0"));
        QVERIFY(Autostart::startsAgent(QDir(f.folder()).filePath(QStringLiteral("yueshi_jk"))));
    }

    // One entry for every copy of the programs: the box is ticked only when the entry starts
    // this folder's agent. Saving unticked leaves another copy's entry alone and clears one
    // whose program is gone; saving ticked makes the entry this copy's.
    void autostartBoxShowsWhetherTheEntryStartsThisAgent_data()
    {
        // Whose agent the entry starts: this folder's, another folder's, or a path in a subfolder
        // that does not exist.
        QTest::addColumn<QString>("entryFor"); // this, other, gone
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("keptWhenSavedUnticked");
        QTest::newRow("this folder's agent") << "this" << true << false;
        QTest::newRow("another copy's agent") << "other" << false << true;
        QTest::newRow("an agent that is gone") << "gone" << false << false;
    }

    void autostartBoxShowsWhetherTheEntryStartsThisAgent()
    {
        QFETCH(QString, entryFor);
        QFETCH(bool, ticked);
        QFETCH(bool, keptWhenSavedUnticked);
        ConfigWindowFixture f(m_now);
        QTemporaryDir other;
        const QString agent = placeAgent(f.folder());
        const QString otherAgent = placeAgent(other.path());
        if (entryFor == QStringLiteral("this"))
            Autostart::write(agent);
        else if (entryFor == QStringLiteral("other"))
            Autostart::write(otherAgent);
        else
            Autostart::write(QDir(other.path()).filePath(QStringLiteral("moved/yueshi_jk")));
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(6);
        auto* box = f.find<QCheckBox>("CheckBoxS_1");
        QCOMPARE(box->isChecked(), ticked);

        // The box starts ticked only for this folder's entry; it is unticked so every row first
        // saves with the box off.
        if (ticked)
            tick(f, QStringLiteral("CheckBoxS_1"));
        saveAndExpectSuccess(f);
        // Saving unticked keeps only another copy's entry, pointing at that copy's agent.
        QCOMPARE(Autostart::isPresent(), keptWhenSavedUnticked);
        if (keptWhenSavedUnticked)
            QVERIFY(Autostart::startsAgent(otherAgent));

        // Ticking and saving rewrites the entry for this folder's agent in every case.
        tick(f, QStringLiteral("CheckBoxS_1"));
        f.messages().clearShown();
        saveAndExpectSuccess(f);
        QVERIFY(Autostart::startsAgent(agent));
        QVERIFY(!Autostart::startsAgent(otherAgent));
    }

    void unreadableSettingsCannotBeSavedOver()
    {
        ConfigWindowFixture f(m_now);
        // A directory named config.ini: the settings file is present but cannot be read as a file.
        QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("config.ini"))); // there, but no file to read
        f.create();
        f.messages().setNextAnswer(QMessageBox::Ok);
        // Opening shows one error box and disables the save button, so the unread settings cannot
        // be written over.
        QVERIFY(f.open());
        QCOMPARE(f.messages().shown().size(), 1);
        QCOMPARE(f.messages().shown().first().kind, ConfigMessageBox::Kind::Error);
        QVERIFY(!f.find<QPushButton>("bsSkinButton2")->isEnabled());
    }

    void savingWritesWhatThePageShows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("untickedDays");
        QTest::addColumn<QString>("ring");
        QTest::addColumn<bool>("autostart");
        // Each entry is section/key=value, read back from config.ini after the save.
        QTest::addColumn<QStringList>("expected"); // section/key=value
        // S_1 writes mode 1 and S_7 period 3. The list entries are toggled, so CheckBoxS_HuanXing,
        // unticked by default, ends ticked and writes WakeFromSleep=1, while Saturday and Sunday
        // become 0.
        QTest::newRow("weekend off, typed 45, autostart")
            << "RadioButtonS_1"
            << "RadioButtonS_7" << QStringList{"CheckBox6", "CheckBox7", "CheckBoxS_HuanXing"} << "45" << true
            << QStringList{"config/ZhengDianBaoShi=1", "config/BaoShiZhouQi=3", "config/WakeFromSleep=1",
                           "config/NaoLingJianGe=45",  "Workday/星期一=1",
                           "Workday/星期五=1",         "Workday/星期六=0",
                           "Workday/星期日=0",         "Workday/法定节假日=1",
                           "HotKey/YinCang=16498",     "HotKey/BaoShi=16500"};
        // Typed letters are stored as typed; without the wake box toggled, WakeFromSleep is 0.
        QTest::newRow("off, half hourly, letters, no autostart")
            << "RadioButtonS_4" << "RadioButtonS_6" << QStringList{} << "abc" << false
            << QStringList{"config/ZhengDianBaoShi=4", "config/BaoShiZhouQi=2", "config/NaoLingJianGe=abc",
                           "Workday/星期日=1", "config/WakeFromSleep=0"};
        // An empty ring interval is stored empty; every weekday and the holiday box (法定节假日) are
        // unticked to 0.
        QTest::newRow("voice, empty ring interval, every day off")
            << "RadioButtonS_2"
            << "RadioButtonS_5"
            << QStringList{"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                           "CheckBox5", "CheckBox6", "CheckBox7", "CheckBoxS_JieJiaRi"}
            << "" << false << QStringList{"config/ZhengDianBaoShi=2", "config/BaoShiZhouQi=1",
                                          "config/NaoLingJianGe=",    "Workday/星期一=0",
                                          "Workday/星期日=0",         "Workday/法定节假日=0"};
    }

    void savingWritesWhatThePageShows()
    {
        QFETCH(QString, mode);
        QFETCH(QString, period);
        QFETCH(QStringList, untickedDays);
        QFETCH(QString, ring);
        QFETCH(bool, autostart);
        QFETCH(QStringList, expected);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(6);
        tick(f, mode);
        tick(f, period);
        for (const QString& day : untickedDays)
            tick(f, day);
        auto* ringBox = f.find<QComboBox>("ComboBoxS_1");
        ringBox->lineEdit()->selectAll();
        // Delete after selectAll empties the field, since typing an empty string would leave the
        // selected text in place.
        QTest::keyClick(ringBox->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(ringBox->lineEdit(), ring);
        if (autostart)
            tick(f, QStringLiteral("CheckBoxS_1"));
        saveAndExpectSuccess(f);

        const SettingsFile settings = f.settings();
        for (const QString& entry : expected) {
            const QString sectionKey = entry.section(QLatin1Char('='), 0, 0);
            // readText's default makes a missing key compare as <absent>, which no expected value
            // equals.
            QCOMPARE(settings.readText(sectionKey.section(QLatin1Char('/'), 0, 0),
                                       sectionKey.section(QLatin1Char('/'), 1), QStringLiteral("<absent>")),
                     entry.section(QLatin1Char('='), 1));
        }
        QCOMPARE(Autostart::isPresent(), autostart);
        if (autostart) {
            // Unticked again: the entry goes, and saving without one still succeeds.
            tick(f, QStringLiteral("CheckBoxS_1"));
            f.messages().clearShown();
            saveAndExpectSuccess(f);
            QVERIFY(!Autostart::isPresent());
        }
    }

    void hotKeyEntry_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("code");
        QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << "Ctrl+F4" << 0x4073;
        // With no modifier the edit adds Alt; compared with the Ctrl+F4 row, the stored code
        // differs only in its high byte.
        QTest::newRow("F4 alone takes Alt") << int(Qt::Key_F4) << 0 << "Alt+F4" << 0x8073;
        // Shift alone is not kept on its own; Alt is added to it.
        QTest::newRow("Shift alone takes Alt") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "Shift+Alt+A" << 0xA041;
        QTest::newRow("Ctrl+Shift stays") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                          << "Ctrl+Shift+A" << 0x6041;
        QTest::newRow("Ctrl+Alt+keypad 1") << int(Qt::Key_1)
                                           << int(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier)
                                           << "Ctrl+Alt+Num 1" << 0xC061;
        // Shift turns 1 into the Exclam key, which the edit records as the 1 key with Shift.
        QTest::newRow("Shift+1 is the 1 key") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                              << "Ctrl+Shift+1" << 0x6031;
        // A modifier pressed alone and a Meta combination are both ignored: the text and stored
        // code stay at the default Ctrl+F3.
        QTest::newRow("a modifier alone changes nothing") << int(Qt::Key_Control) << int(Qt::ControlModifier)
                                                          << "Ctrl+F3" << 0x4072;
        QTest::newRow("Meta cannot be stored") << int(Qt::Key_B) << int(Qt::MetaModifier) << "Ctrl+F3" << 0x4072;
    }

    void hotKeyEntry()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(int, code);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(6);
        auto* edit = f.find<HotKeyEdit>("HotKey1");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), shown);
        f.messages().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("bsSkinButton2"));
        QCOMPARE(f.settings().readNumber(SettingKeys::kHideHotKey), code);
        // The speak key, left alone, is saved at its default Ctrl+F5.
        QCOMPARE(f.settings().readNumber(SettingKeys::kSpeakHotKey), 0x4074);
    }

    void refusedWritesEndTheSave_data()
    {
        // true blocks config.ini; false blocks the autostart folder.
        QTest::addColumn<bool>("blockSettings"); // else the autostart folder
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("modeAfter");
        QTest::newRow("config.ini") << true << "Unable to write to" << "3";
        // With autostart blocked, the mode radio S_2 has already been written as 2 and the
        // weekdays have not been written when the save stops.
        QTest::newRow("autostart entry") << false << "Failed to set data for '悦时电脑闹钟'" << "2";
    }

    void refusedWritesEndTheSave()
    {
        QFETCH(bool, blockSettings);
        QFETCH(QString, error);
        QFETCH(QString, modeAfter);
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        const QString blocker = m_configHome.filePath(QStringLiteral("autostart"));
        if (blockSettings) {
            // Readable, on a file system that takes no writes, even from root.
            QFile::remove(QDir(f.folder()).filePath(QStringLiteral("config.ini")));
            // A link to a file under /proc: readable as config.ini, but refusing writes even from
            // root.
            QVERIFY(QFile::link(QStringLiteral("/proc/version"), QDir(f.folder()).filePath(QStringLiteral("config.ini"))));
        } else {
            // A plain file in place of the autostart folder, so the entry cannot be created in it.
            QDir(blocker).removeRecursively();
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.window().pageControl()->setCurrentIndex(6);
        // One change from each step: mode, a weekday and autostart, to see which steps ran before
        // the failure.
        tick(f, QStringLiteral("RadioButtonS_2"));
        tick(f, QStringLiteral("CheckBox1"));
        tick(f, QStringLiteral("CheckBoxS_1"));
        configApp().errorBox().setNextAnswer(QMessageBox::Ok);
        f.click(QStringLiteral("bsSkinButton2"));
        // Removes the file that blocked the autostart folder; with the config.ini block there is
        // nothing at that path.
        QFile::remove(blocker);

        QCOMPARE(configApp().errorBox().shown().size(), 1);
        QCOMPARE(configApp().errorBox().shown().last().kind, ConfigMessageBox::Kind::Error);
        QVERIFY2(configApp().errorBox().shown().last().text.startsWith(error),
                 qPrintable(configApp().errorBox().shown().last().text));
        // A failed save shows only the error box: no success box and no 重新设置 notice.
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(f.notices().isEmpty());
        if (!blockSettings) {
            // The steps before stay done, the ones after are not made.
            QCOMPARE(f.settings().readText(SettingKeys::kAnnounceMode), modeAfter);
            // The Workday key stays absent, so the steps after the failed one did not run.
            QCOMPARE(f.settings().readText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("<absent>")),
                     QStringLiteral("<absent>"));
        }
    }

    void stopwatch()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        f.window().pageControl()->setCurrentIndex(5);
        auto* display = f.find<QLineEdit>("MaskEdit10_1");
        auto* start = f.find<QPushButton>("Button10_1");
        auto* laps = f.find<QPlainTextEdit>("Memo10_1");
        QTimer* timer = f.window().stopwatchPage()->timer();
        QCOMPARE(display->text(), QStringLiteral("00:00:00:0"));
        QCOMPARE(start->text(), QStringLiteral("&S 开始"));
        QCOMPARE(f.find<QPushButton>("Button10_2")->text(), QStringLiteral("&T 停止"));
        QCOMPARE(f.find<QPushButton>("Button10_3")->text(), QStringLiteral("&R 重置"));
        QVERIFY(laps->isHidden());
        QVERIFY(!timer->isActive());
        // A 100 ms tick, matching the single tenths digit in the display.
        QCOMPARE(timer->interval(), 100);

        QSignalSpy ticks(timer, &QTimer::timeout);
        f.click(QStringLiteral("Button10_1"));
        QCOMPARE(start->text(), QStringLiteral("&C 记录"));
        QVERIFY(timer->isActive());
        // Starting does not redraw; the display changes on the first tick.
        QCOMPARE(display->text(), QStringLiteral("00:00:00:0")); // until the first tick
        // Past midnight, and the wall clock set back meanwhile: only the steady time counts.
        f.clock.advanceMs(65'300);
        f.clock.set(f.clock.now().addSecs(-7200));
        QVERIFY(ticks.wait());
        QCOMPARE(display->text(), QStringLiteral("00:01:05:3"));
        // While running, the start button records a lap and shows the lap list.
        f.click(QStringLiteral("Button10_1"));
        QVERIFY(laps->isVisible());
        f.clock.advanceMs(1000);
        QVERIFY(ticks.wait());
        f.click(QStringLiteral("Button10_1"));
        // Lap 2 is one second after lap 1: 00:01:05:3 plus 1000 ms gives 00:01:06:3.
        QCOMPARE(laps->toPlainText(), QStringLiteral("第1个记录00:01:05:3\n第2个记录00:01:06:3"));

        // Reset while running: stopped, laps gone, zero shown; the lap number goes on.
        f.click(QStringLiteral("Button10_3"));
        QVERIFY(!timer->isActive());
        QVERIFY(laps->isHidden());
        QVERIFY(laps->toPlainText().isEmpty());
        QCOMPARE(display->text(), QStringLiteral("00:00:00:0"));
        QCOMPARE(start->text(), QStringLiteral("&S 开始"));

        // A new start counts from zero.
        f.click(QStringLiteral("Button10_1"));
        QVERIFY(timer->isActive());
        f.clock.advanceMs(300);
        QVERIFY(ticks.wait());
        QCOMPARE(display->text(), QStringLiteral("00:00:00:3"));
        f.click(QStringLiteral("Button10_1"));
        // The lap counter kept counting through the reset, so the first lap after it is number 3.
        QCOMPARE(laps->toPlainText(), QStringLiteral("第3个记录00:00:00:3"));

        // Stop keeps the display and the laps; a start after it counts from zero again.
        f.clock.advanceMs(5000);
        QVERIFY(ticks.wait());
        f.click(QStringLiteral("Button10_2"));
        QVERIFY(!timer->isActive());
        // 0.3 s at the lap plus 5000 ms gives 00:00:05:3, kept after Stop.
        QCOMPARE(display->text(), QStringLiteral("00:00:05:3"));
        QVERIFY(laps->isVisible());
        f.click(QStringLiteral("Button10_1"));
        f.clock.advanceMs(400);
        QVERIFY(ticks.wait());
        // Start after Stop counts from zero: 400 ms shows 00:00:00:4.
        QCOMPARE(display->text(), QStringLiteral("00:00:00:4"));
    }

    // Laid out by the desktop's fonts: every caption of every page shows whole.
    // Installed, so the user's file lands in the data folder, not beside the shipped table.
    void importedHolidaysAreCoveredAtOnce()
    {
        // Installed layout: the shipped table sits in the program folder and the user's files in
        // the data folder.
        ConfigWindowFixture f(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), FolderLayout::Installed);
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_SHIPPED_CALENDAR),
                            QDir(f.folder()).filePath(HolidayCalendar::kShippedFileName)));
        QVERIFY(f.open());
        auto* years = f.find<QLabel>("LabelS_JieJiaRi");
        // The shipped table covers up to the clock's year; the next year is missing, and the label
        // says those days follow the ticked weekdays.
        QCOMPARE(years->text(),
                 QStringLiteral("已收录 2024—2026 年的节假日安排；缺少 2027 年的安排，"
                                "这些日子按勾选的星期计算，可用“导入…”补上。"));
        QVERIFY(f.find<QCheckBox>("CheckBoxS_JieJiaRi")->isChecked());
        auto* page = f.window().findChild<SettingsPage*>();
        QSignalSpy imported(page, &SettingsPage::holidaysImported);

        // A copy of the calendar with a .txt name is refused as not being .ics, and no user file
        // is made.
        const QString notCalendar = QDir(f.dataFolder()).filePath(QStringLiteral("节日.txt"));
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_SHIPPED_CALENDAR), notCalendar));
        f.messages().setNextAnswer(QMessageBox::Ok);
        page->importHolidays(notCalendar);
        QVERIFY(imported.wait());
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Warning);
        QCOMPARE(f.messages().shownTexts().last(),
                 QStringLiteral("“节日.txt”不是 iCalendar 日历文件（.ics），没有导入任何日期。"));
        QVERIFY(!QFile::exists(QDir(f.dataFolder()).filePath(HolidayCalendar::kUserFileName)));

        f.messages().setNextAnswer(QMessageBox::Ok);
        // The test calendar adds 12 days (9 off, 3 working), skips 2 events and extends the label
        // to the next year.
        page->importHolidays(QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics"));
        QVERIFY(imported.wait());
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Information);
        QVERIFY(f.messages().shownTexts().last().startsWith(
            QStringLiteral("已导入 12 天（休 9 天，班 3 天）。跳过 2 个事件：")));
        QCOMPARE(years->text(), QStringLiteral("已收录 2024—2027 年的节假日安排"));
        QVERIFY(QFile::exists(QDir(f.dataFolder()).filePath(HolidayCalendar::kUserFileName)));
        // The imported days are written to the data folder, not beside the shipped table.
        QVERIFY(!QFile::exists(QDir(f.folder()).filePath(HolidayCalendar::kUserFileName)));
        // Nothing to save: config.ini is left alone.
        QVERIFY(f.notices().isEmpty());
    }

    // A calendar with an impossible date and only the first months of 2027: the page goes on
    // while it is read, then says what was skipped, that 2027 is covered only in part, and
    // how many lines of the user's file it could not read.
    void importOfABrokenCalendarReportsIt()
    {
        ConfigWindowFixture f(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), FolderLayout::Installed);
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_SHIPPED_CALENDAR),
                            QDir(f.folder()).filePath(HolidayCalendar::kShippedFileName)));
        const QString userFile = QDir(f.dataFolder()).filePath(HolidayCalendar::kUserFileName);
        {
            QFile file(userFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Three lines in the user's own format, of which the page reports two as unreadable.
            file.write(
                QStringLiteral("2026-12-14\u3000休\u3000年假\n2026-12-15 休息\n12月16日 休\n")
                    .toUtf8());
        }
        QVERIFY(f.open());
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.window().pageControl()->setCurrentIndex(6);
        auto* years = f.find<QLabel>("LabelS_JieJiaRi");
        QCOMPARE(years->text(),
                 QStringLiteral("已收录 2024—2026 年的节假日安排；缺少 2027 年的安排，"
                                "这些日子按勾选的星期计算，可用“导入…”补上。"));
        auto* problem = f.find<QLabel>("LabelS_JieJiaRiCuoWu");
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("我的安排有 2 行无法识别"));
        QCOMPARE(problem->toolTip(),
                 QStringLiteral("“%1”中有 2 行无法识别，已忽略；每行应为“2026-10-08 班 名称”。")
                     .arg(QDir::toNativeSeparators(userFile)));

        const QString ics = QDir(f.dataFolder()).filePath(QStringLiteral("2027.ics"));
        {
            QFile file(ics);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Three events: one dated February 31, which is skipped as invalid; one single day;
            // and an 8-day range, as DTEND is exclusive (the 6th to the 13th). That gives the 1 +
            // 8 = 9 days reported below.
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//CN\r\n"
                       "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260231\r\nSUMMARY:假(休)\r\n"
                       "END:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦 休\r\n"
                       "END:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:3\r\nDTSTART;VALUE=DATE:20270206\r\n"
                       "DTEND;VALUE=DATE:20270214\r\nSUMMARY:春节 休\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n");
        }
        auto* page = f.window().findChild<SettingsPage*>();
        QSignalSpy imported(page, &SettingsPage::holidaysImported);
        const qsizetype shownBefore = f.messages().shown().size();
        f.messages().setNextAnswer(QMessageBox::Ok);
        page->importHolidays(ics);
        // Read on another thread: back here at once, the button waiting for the result.
        QCOMPARE(f.messages().shown().size(), shownBefore);
        auto* button = f.find<QPushButton>("ButtonS_DaoRu");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("正在导入…"));
        QVERIFY(imported.wait());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("导入…"));
        QCOMPARE(f.messages().shown().last().kind, ConfigMessageBox::Kind::Information);
        QCOMPARE(f.messages().shownTexts().last(),
                 QStringLiteral("已导入 9 天（休 9 天，班 0 天）。跳过 1 个事件：1 个日期无效。"));
        // The imported days touch the next year only in part, and the label says so instead of
        // listing that year as covered.
        QCOMPARE(years->text(),
                 QStringLiteral("已收录 2024—2026 年的节假日安排；2027 年只收录了部分日期，"
                                "未收录的日子按勾选的星期计算，可用“导入…”补上。"));
        QCOMPARE(problem->text(), QStringLiteral("我的安排有 2 行无法识别"));
        // Once the page is laid out for the new texts.
        QTRY_VERIFY2(cutTexts(&f.window()).isEmpty(),
                     qPrintable(cutTexts(&f.window()).join(QStringLiteral("; "))));
    }

    void everyPageShowsItsTextsWhole()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // Visits every page in turn, since cutTexts checks the widgets laid out for the current
        // page.
        for (int page = 0; page < f.window().pageControl()->count(); ++page) {
            f.window().pageControl()->setCurrentIndex(page);
            const QStringList cut = cutTexts(&f.window());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }

    // The keys the agent could not register are marked on the page, with why where the agent
    // knows, when it shows and again after a save, and the marks fit too.
    void unregisteredHotKeysAreMarked_data()
    {
        QTest::addColumn<QStringList>("unregistered");
        QTest::addColumn<QString>("why");
        QTest::newRow("all registered") << QStringList{} << QString();
        QTest::newRow("hide key held by the desktop") << QStringList{"YinCang"} << "已被占用";
        QTest::newRow("no global keys on this desktop")
            << QStringList{"YinCang", "BaoShi"} << "桌面不支持";
        QTest::newRow("both taken, no reason known")
            << QStringList{"YinCang", "BaoShi"} << QString();
    }

    void unregisteredHotKeysAreMarked()
    {
        QFETCH(QStringList, unregistered);
        QFETCH(QString, why);
        FakeAgentService agent;
        agent.unregistered = unregistered;
        agent.why = why;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Serves FakeAgentService at the agent's object path and claims the agent's bus name so
        // the page's calls reach it.
        QVERIFY(bus.registerObject(Bus::kAgentPath, &agent, QDBusConnection::ExportScriptableSlots));
        QVERIFY(claimAgentName());
        // Unregisters both the object and the name when the test returns, including on an early
        // failure.
        const auto release = qScopeGuard([&] {
            bus.unregisterObject(Bus::kAgentPath);
            bus.interface()->unregisterService(Bus::kAgentService);
        });
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        auto* page = f.find<QWidget>("TabSheet_shezhi");
        QVERIFY(page);
        // The settings sheet is the last page of the page control.
        f.window().pageControl()->setCurrentIndex(f.window().pageControl()->count() - 1);
        QVERIFY(page->isVisible());
        QCOMPARE(f.find<QLabel>("HotKeyState1")->isVisible(), unregistered.contains("YinCang"));
        QCOMPARE(f.find<QLabel>("HotKeyState2")->isVisible(), unregistered.contains("BaoShi"));
        // With no reason from the agent, the mark reads 未能注册.
        if (unregistered.contains("YinCang"))
            QCOMPARE(f.find<QLabel>("HotKeyState1")->text(),
                     why.isEmpty() ? QStringLiteral("未能注册") : why);
        const QStringList cut = cutTexts(&f.window());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        // The agent registered the new keys after 重新设置.
        agent.unregistered.clear();
        saveAndExpectSuccess(f);
        QVERIFY(!f.find<QLabel>("HotKeyState1")->isVisible());
        QVERIFY(!f.find<QLabel>("HotKeyState2")->isVisible());

        // A Wayland desktop's service answered later, and refused the hide key.
        agent.unregistered = QStringList{"YinCang"};
        // The notice makes the page ask again without a save; the answer arrives over the bus,
        // hence QTRY.
        broadcastNotice(Notice::HotKeysAnswered);
        QTRY_VERIFY(f.find<QLabel>("HotKeyState1")->isVisible());
        QVERIFY(!f.find<QLabel>("HotKeyState2")->isVisible());
    }

    void tabStripPressClicksAndReturnsEveryPageToItsList_data()
    {
        QTest::addColumn<bool>("setAfterStart");
        QTest::newRow("click set before the start") << false;
        // As the program does once its audio layer has loaded.
        QTest::newRow("click set after the start") << true;
    }
    void tabStripPressClicksAndReturnsEveryPageToItsList()
    {
        QFETCH(bool, setAfterStart);
        // Declared before the fixture so it is destroyed after the window that holds it.
        FakePreviewPlayer late; // outlives the window
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        if (setAfterStart)
            f.window().setGuideSound(late);
        const FakePreviewPlayer& guide = setAfterStart ? late : f.guide;
        // The guide sound is opened once, at start or when set later.
        QCOMPARE(guide.calls, QStringList{"open :/config/guide.wav"});
        f.window().pageControl()->setCurrentIndex(1);
        // New-plan forms on the alarm and launch pages, which the tab press must close to bring
        // back every page's list.
        f.click(QStringLiteral("NaoZhong_XinJian"));
        f.window().pageControl()->setCurrentIndex(3);
        f.click(QStringLiteral("DaKai_XinJian"));
        auto* tab = f.find<QWidget>("TabSheet_shezhi_Tab");
        // A right press on the tab plays the guide and shows all four list panels again.
        QTest::mouseClick(tab, Qt::RightButton, {}, tab->rect().center());
        QCOMPARE(guide.calls, (QStringList{"open :/config/guide.wav", "play"}));
        for (const char* list : {"Panel_naoguanli", "Panel_guanjiguanli", "Panel_openguanli", "Panel_daoguanli"})
            QVERIFY2(!f.find<QWidget>(list)->isHidden(), list);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        // A left click plays the guide again, a third call, and switches to the settings page 6.
        QCOMPARE(guide.calls.size(), 3);
        QCOMPARE(f.window().pageControl()->currentIndex(), 6);
    }

    void guideIsTheStatedClick()
    {
        QFile wave(QStringLiteral(":/config/guide.wav"));
        QVERIFY(wave.open(QIODevice::ReadOnly));
        const QByteArray bytes = wave.readAll();
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        // Little-endian reads, as a WAV header stores them; u32 joins two u16 halves.
        const auto u16 = [&bytes](int at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
        const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        QCOMPARE(bytes.mid(12, 4), QByteArray("fmt "));
        // Standard RIFF offsets: format tag at 20, channels at 22, sample rate at 24, bits per
        // sample at 34.
        QCOMPARE(u16(20), 1);     // PCM
        QCOMPARE(u16(22), 2);     // stereo
        QCOMPARE(u32(24), 44100u);
        QCOMPARE(u16(34), 16);
        const int data = bytes.indexOf("data");
        QVERIFY(data > 0);
        // 11296 data bytes at 4 bytes per stereo 16-bit frame make 2824 frames, about 64 ms at
        // 44100 Hz.
        QCOMPARE(u32(data + 4), 11296u);
    }

    void statusLinks()
    {
        ConfigWindowFixture f(m_now);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QVERIFY(f.open());
        auto* update = f.find<QLabel>("LabelStatus_2");
        auto* feedback = f.find<QLabel>("LabelStatus_3");
        QCOMPARE(update->text(), QStringLiteral("检查更新"));
        QCOMPARE(feedback->text(), QStringLiteral("问题反馈"));
        QCOMPARE(update->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(feedback->cursor().shape(), Qt::PointingHandCursor);

        // Nothing there, no server set: nothing is opened and nothing is said.
        QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
        QTest::mouseClick(feedback, Qt::LeftButton, {}, feedback->rect().center());
        QVERIFY(catcher.urls.isEmpty());

        const QString marker = QDir(f.folder()).filePath(QStringLiteral("updater ran"));
        QFile updater(QDir(f.folder()).filePath(QStringLiteral("Update")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // An updater script that touches a marker file; QTRY waits for the started process to
        // create it.
        updater.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        updater.close();
        QVERIFY(updater.setPermissions(updater.permissions() | QFile::ExeOwner));
        QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
        QTRY_VERIFY(QFile::exists(marker));

        // The server is set after the window opened and still used, so it is read from the
        // settings at click time.
        f.settings().writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:8000"));
        QTest::mouseClick(feedback, Qt::LeftButton, {}, feedback->rect().center());
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8000/soft/fankui/?6.4.1"))});
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QVERIFY(f.messages().shown().isEmpty());
        QVERIFY(configApp().errorBox().shown().isEmpty());
    }

    void minimisingClosesTheWindow()
    {
        ConfigWindowFixture f(m_now);
        QVERIFY(f.open());
        // Minimising closes the window, which would otherwise end the application with the test
        // still running.
        qApp->setQuitOnLastWindowClosed(false); // the test goes on after the window
        f.window().showMinimized();
        QTRY_VERIFY(!f.window().isVisible());
        qApp->setQuitOnLastWindowClosed(true);
    }
};

CONFIG_TEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
