/*
 * Drives ReminderWindow through its showing, ringing, stopping, closing, snoozing, spectrum and
 * web page, with a FakeSoundPlayer that records what it is asked to play and a settings file in a
 * temporary folder. Before each test, init builds fresh settings and a fresh window on the shared
 * fields, and cleanup destroys the window. The window reads the ring interval through a lambda
 * over m_interval, so a test sets that field before calling showReminder. Menus are driven from a
 * polling timer, because an open menu runs its own event loop. The page test serves files with
 * Python's http.server.
 */
#include "audio_channel.h"
#include "fifo_rescue.h"
#include "reminder_window.h"
#include "ring_supervisor.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "test_support.h"
#include "text_fits.h"
#include "time_texts.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Caption passed for countdown reminders; without a caption the window title falls back to
// 悦时电脑闹钟提醒：, which the caption tests check by alternating the two.
const QString kCountdownCaption = QStringLiteral("悦时电脑闹钟倒计时提醒：");

// A web server on the folder, on a port it chose itself; its address, empty if it did not start.
QString startWebServer(QProcess& server, const QString& folder)
{
    // The files in this folder are what the server publishes, so the page must be written there
    // before the request.
    server.setWorkingDirectory(folder);
    // Port 0 makes the server take a free port, and -u keeps Python's stdout unbuffered, so the
    // banner naming the port arrives while we poll.
    server.start(QStringLiteral("/usr/bin/python3"),
                 {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1"});
    // Output is accumulated across polls, since one read may deliver only part of the banner line.
    QByteArray said;
    const QRegularExpression port(QStringLiteral(R"(port (\d+))"));
    QRegularExpressionMatch match;
    // qWaitFor keeps processing events while it polls, for at most ten seconds.
    const bool started = QTest::qWaitFor(
        [&] {
            said += server.readAllStandardOutput();
            match = port.match(QString::fromUtf8(said));
            return match.hasMatch();
        },
        10000);
    // On timeout the empty string is returned, which the caller checks before using it as an
    // address.
    return started ? QStringLiteral("http://127.0.0.1:%1").arg(match.captured(1)) : QString();
}

} // namespace

class TestReminderWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reassigned in init rather than rebuilt, so each new window is given the same object, with
    // its played list, counts and unplayable list cleared.
    FakeSoundPlayer m_music;
    // Read by the window's interval lambda whenever it asks. A value of 5 gives a countdown of 5 ×
    // 60 = 300 seconds; 0 and -1 are the 循环播放 and 不循环 settings.
    int m_interval = 0;
    // Held by pointer so a test can replace the settings or the window, as the fallback test does
    // for another folder layout.
    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ReminderWindow> m_window;

    // Looks a control up by object name. The result is null if no child has that name, so a
    // renamed control fails at its first use.
    template<typename T> T* control(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    // Runs action on the menu once it is open in its own event loop, as it is for the user.
    void whenMenuShown(std::function<void(QMenu*)> action)
    {
        // Parented to the window, so a timer whose menu never opened goes when cleanup destroys
        // the window.
        auto* poll = new QTimer(m_window.get());
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, poll, [poll, action] {
            // The menu is opened by a call that does not return until it closes; this timer fires
            // inside that nested loop, which is why the action must be scheduled before the menu
            // is opened.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopped and handed to deleteLater before the action runs, so the action happens
            // once; deleteLater is needed because the timer is still inside its own slot.
            poll->stop();
            poll->deleteLater();
            action(menu);
            // An action that failed half-way leaves the menu open: close it, or the test hangs.
            if (menu->isVisible())
                menu->hide();
        });
        poll->start();
    }

private slots:
    void init()
    {
        // m_dir lives for the whole run, so the previous test's saved settings are removed before
        // a new SettingsFile reads them.
        QFile::remove(m_dir.filePath(QStringLiteral("config.ini")));
        m_music = FakeSoundPlayer();
        m_interval = 0;
        m_settings = std::make_unique<SettingsFile>(m_dir.filePath(QStringLiteral("config.ini")));
        m_window = std::make_unique<ReminderWindow>(m_music, *m_settings, [this] { return m_interval; },
                                                    QStringLiteral(YUESHI_PAGE_PROGRAM));
    }

    void cleanup() { m_window.reset(); }

    void dueReminderShowsTextAndPlays()
    {
        // With 5 minutes, Label5 names that interval and the countdown starts at 300.
        m_interval = 5;
        m_window->showReminder(QStringLiteral("/音乐/起床.mp3"), QStringLiteral("第一行\n第二行"), std::nullopt);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("悦时电脑闹钟提醒："));
        QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(m_window->size(), QSize(414, 251));
        QCOMPARE(control<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("第一行\n第二行"));
        const QFont memoFont = control<QPlainTextEdit>("Memo")->font();
        QCOMPARE(memoFont.family(), QStringLiteral("Arial"));
        QCOMPARE(memoFont.pointSize(), 14); // points, where the labels' 12 are pixels
        QCOMPARE(control<QLabel>("Label8")->font().pixelSize(), 12);
        QCOMPARE(control<QLabel>("Label5")->text(), QStringLiteral("闹铃将按您的设定，每隔5分钟响一次。"));
        // Label8 carries the 系统将在N秒后再次响铃 line, which is only shown while waiting to ring again.
        QVERIFY(!control<QLabel>("Label8")->isVisible());
        QCOMPARE(m_music.played, QStringList{QStringLiteral("/音乐/起床.mp3")});
        QVERIFY(m_window->supervisor().isSupervising());
        QCOMPARE(m_window->supervisor().countdown(), 300);
    }

    // Portable, config.ini lies beside the programs; installed, the music ships in the
    // programs' folder and config.ini is in the user's data folder.
    void missingMusicFallsBackToTheShippedMusic_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("music"); // relative: in the data folder
        QTest::addColumn<QString>("played"); // in the programs' folder
        // Each layout gets both rows, so the fallback is tested where data and program folders are
        // the same and where they differ.
        for (const bool installed : {false, true}) {
            const char* layout = installed ? "installed" : "portable";
            QTest::addRow("%s, a file that is gone", layout)
                << installed << QStringLiteral("/gone.mp3") << QStringLiteral("sound/爱的纪念.mp3");
            // A saved path to the data folder where that file is absent: installed, the same
            // relative name is taken from the programs' folder; portable, the two folders coincide
            // and the file is found as saved.
            QTest::addRow("%s, the countdown's default as saved on the data folder", layout)
                << installed << QStringLiteral("sound/爱的纪念.wma") << QStringLiteral("sound/爱的纪念.wma");
        }
    }

    void missingMusicFallsBackToTheShippedMusic()
    {
        QFETCH(bool, installed);
        QFETCH(QString, music);
        QFETCH(QString, played);
        const QString program = m_dir.filePath(QStringLiteral("program"));
        // Portable, the data folder is the programs' folder itself.
        const QString data = installed ? m_dir.filePath(QStringLiteral("data")) : program;
        QVERIFY(QDir().mkpath(QDir(program).filePath(QStringLiteral("sound"))));
        QVERIFY(QDir().mkpath(data));
        // Empty files are enough: the fake player never reads them, and they only have to exist.
        for (const QString& name : {QStringLiteral("sound/爱的纪念.mp3"), QStringLiteral("sound/爱的纪念.wma")}) {
            QFile shipped(QDir(program).filePath(name));
            QVERIFY(shipped.open(QIODevice::WriteOnly));
        }
        // The old window is destroyed first, since it was built on the settings object that the
        // next line replaces.
        m_window.reset();
        // The second argument gives the programs' folder in which the shipped sound folder is
        // looked up.
        m_settings = std::make_unique<SettingsFile>(QDir(data).filePath(QStringLiteral("config.ini")), program);
        m_window = std::make_unique<ReminderWindow>(m_music, *m_settings, [] { return -1; },
                                                    QStringLiteral(YUESHI_PAGE_PROGRAM));
        // QDir::filePath returns an absolute name unchanged, so /gone.mp3 stays /gone.mp3 and the
        // data folder is not prefixed.
        const QString path = QDir(data).filePath(music);
        // As the real player: what is not there cannot be played.
        for (const QString& candidate : {path, QDir(data).filePath(QStringLiteral("sound/爱的纪念.mp3"))}) {
            // Installed, the data folder has no sound folder, so its 爱的纪念.mp3 is unplayable too
            // and the window must go on to the programs' copy; portable, that copy exists and
            // stays playable.
            if (!QFileInfo::exists(candidate))
                m_music.unplayable << candidate;
        }

        m_window->showReminder(path, QStringLiteral("提醒"), std::nullopt);
        QCOMPARE(m_music.played, QStringList{QDir(program).filePath(played)});
    }

    void eachReminderSetsItsOwnCaption_data()
    {
        QTest::addColumn<bool>("closedBetween");
        QTest::newRow("after the window was closed") << true;
        QTest::newRow("while the window is up") << false;
    }

    void eachReminderSetsItsOwnCaption()
    {
        QFETCH(bool, closedBetween);
        // With closedBetween, 关闭闹铃 (bsSkinButton2) hides the window before each showing; otherwise
        // each caption replaces the last while the window stays up.
        const auto next = [&](const std::optional<QString>& caption) {
            if (closedBetween)
                QTest::mouseClick(control<QPushButton>("bsSkinButton2"), Qt::LeftButton);
            m_window->showReminder(QStringLiteral("/a.mp3"), QStringLiteral("提醒"), caption);
            return m_window->windowTitle();
        };
        QCOMPARE(next(kCountdownCaption), kCountdownCaption);
        QCOMPARE(next(std::nullopt), QStringLiteral("悦时电脑闹钟提醒："));
        QCOMPARE(next(kCountdownCaption), kCountdownCaption);
        QCOMPARE(next(std::nullopt), QStringLiteral("悦时电脑闹钟提醒："));
    }

    void reminderWhileVisibleRingsAfresh_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("while the first rings") << QStringLiteral("ringing");
        QTest::newRow("after 停止闹铃") << QStringLiteral("stopped");
        QTest::newRow("while waiting to ring again") << QStringLiteral("waiting");
    }

    // As a fresh showing: ringing again by the interval now set, its line, and the spectrum.
    void reminderWhileVisibleRingsAfresh()
    {
        QFETCH(QString, before);
        // The first showing uses 2 minutes, so the later 420 seconds (7 × 60) proves the second
        // showing read the interval anew.
        m_interval = 2;
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        if (before == QLatin1String("stopped")) {
            QTest::mouseClick(control<QPushButton>("bsSkinButton1"), Qt::LeftButton);
        } else if (before == QLatin1String("waiting")) {
            // With the music marked as ended, one supervisor tick starts the wait before ringing
            // again, which shows Label8.
            m_music.playing = false;
            m_window->supervisor().superviseTick();
            QVERIFY(control<QLabel>("Label8")->isVisible());
        }

        m_interval = 7;
        // A full first band makes its top pixel, at column 4, row 0, the accent colour once the
        // spectrum is drawn.
        m_music.magnitudes[0] = 1.0f; // a full bar in the first band once drawn
        m_window->showReminder(QStringLiteral("/2.mp3"), QStringLiteral("二"), std::nullopt);
        QCOMPARE(control<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("二"));
        QCOMPARE(m_music.played.last(), QStringLiteral("/2.mp3"));
        QCOMPARE(control<QLabel>("Label5")->text(), RingSupervisor::ringModeText(7));
        QVERIFY(!control<QLabel>("Label8")->isVisible());
        QVERIFY(m_window->supervisor().isSupervising());
        QVERIFY(!m_window->supervisor().isCountingDown());
        QCOMPARE(m_window->supervisor().countdown(), 420);
        // Polled, because the spectrum picture is drawn by a timer after the showing.
        QTRY_VERIFY(!m_window->spectrumPicture().isNull() &&
                    m_window->spectrumPicture().pixel(4, 0) == qRgb(229, 94, 35));

        // And it rings again when this music ends.
        m_music.playing = false;
        m_window->supervisor().superviseTick();
        QVERIFY(m_window->supervisor().isCountingDown());
        QCOMPARE(control<QLabel>("Label8")->text(), QStringLiteral("系统将在420秒后再次响铃"));
    }

    // 稍后提醒 takes room from the page alone: the window and every other control stay as they
    // were, and no text is cut, whatever the ring-mode line says.
    void laterButtonFitsBesideTheOthers_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("循环播放") << 0;
        QTest::newRow("不循环") << -1;
        QTest::newRow("每隔5分钟") << 5;
        // The longest ring-mode line, so it is the one most likely to be cut or to crowd the new
        // button.
        QTest::newRow("每隔120分钟") << 120; // the longest of the settings page's list
    }

    void laterButtonFitsBesideTheOthers()
    {
        QFETCH(int, interval);
        m_interval = interval;
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        // Geometry and visibility are compared only after the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(control<QLabel>("Label5")->text(), RingSupervisor::ringModeText(interval));
        QCOMPARE(m_window->size(), QSize(414, 251));
        // The classic positions of the controls, which the new button must leave unchanged.
        const QList<std::pair<const char*, QRect>> kept{
            {"Memo", {24, 8, 169, 89}},          {"PaintBox1", {24, 100, 169, 107}},
            {"Label8", {22, 211, 171, 17}},      {"Label5", {22, 229, 227, 17}},
            {"bsSkinButton1", {256, 220, 73, 25}}, {"bsSkinButton2", {336, 220, 73, 25}}};
        for (const auto& [name, geometry] : kept)
            QCOMPARE(control<QWidget>(name)->geometry(), geometry);

        auto* later = control<QPushButton>("bsSkinButton3");
        QVERIFY(later && later->isVisible());
        QCOMPARE(later->text(), QStringLiteral("稍后提醒(&L)"));
        // Right-aligned with the two buttons, just above them.
        const QRect laterBox = later->geometry();
        QCOMPARE(laterBox.right(), control<QWidget>("bsSkinButton2")->geometry().right());
        QVERIFY(laterBox.bottom() < control<QWidget>("bsSkinButton1")->geometry().top());
        // Only visible direct children count, so hidden controls such as Label8 may share its box.
        for (QWidget* other : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != later && other->isVisible())
                QVERIFY2(!other->geometry().intersects(laterBox), qPrintable(other->objectName()));
        }
        const QStringList cut = cutTexts(m_window.get()).filter(QStringLiteral("bsSkinButton3"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The ring-mode line keeps its classic box beside the buttons: its text fits across.
        auto* ringMode = control<QLabel>("Label5");
        // sizeHint is the width the text needs; a larger value would mean the label cuts its line.
        QVERIFY2(ringMode->sizeHint().width() <= ringMode->width(), qPrintable(ringMode->text()));
    }

    void laterButtonIsAMenuButtonToAssistiveTechnology()
    {
        auto* later = control<QPushButton>("bsSkinButton3");
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(later);
        // ButtonMenu tells screen readers that the button opens a menu rather than acting at once.
        QCOMPARE(button->role(), QAccessible::ButtonMenu);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("稍后提醒"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("bsSkinButton3"));
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        QVERIFY(later->focusPolicy() & Qt::TabFocus);
        // Tab goes down the right column: 稍后提醒, then the two buttons beneath it.
        QCOMPARE(later->nextInFocusChain(), control<QPushButton>("bsSkinButton1"));
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(later->menu());
        QStringList items;
        for (int i = 0; i < menu->childCount(); ++i)
            items << menu->child(i)->text(QAccessible::Name);
        QCOMPARE(items, (QStringList{"5 分钟", "10 分钟", "15 分钟", "30 分钟"}));
    }

    // A choice closes the window as 关闭闹铃 does and asks for the same plan again: the path as
    // the plan stored it, although the fallback music played instead.
    void laterChoiceClosesAndAsksAgain_data()
    {
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<QString>("open");   // "accessibility": its show-menu action; "Alt+L"
        QTest::addColumn<QString>("choose"); // "keys": arrows and Enter; "accessibility"
        QTest::addColumn<bool>("stoppedFirst");
        // Zero-based index into the menu; 30 分钟 is item 3.
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("minutes");
        QTest::newRow("reminder, 5 分钟 by keys") << false << "accessibility" << "keys" << false << 0 << 5;
        QTest::newRow("reminder, 30 分钟 by accessibility")
            << false << "accessibility" << "accessibility" << false << 3 << 30;
        QTest::newRow("reminder after 停止闹铃, 15 分钟") << false << "accessibility" << "keys" << true << 2 << 15;
        QTest::newRow("countdown, 10 分钟 by keys") << true << "accessibility" << "keys" << false << 1 << 10;
        QTest::newRow("countdown, Alt+L, 5 分钟 by accessibility")
            << true << "Alt+L" << "accessibility" << false << 0 << 5;
        QTest::newRow("reminder, Alt+L, 15 分钟 by keys") << false << "Alt+L" << "keys" << false << 2 << 15;
    }

    void laterChoiceClosesAndAsksAgain()
    {
        QFETCH(bool, countdown);
        QFETCH(QString, open);
        QFETCH(QString, choose);
        QFETCH(bool, stoppedFirst);
        QFETCH(int, item);
        QFETCH(int, minutes);
        m_interval = 3;
        const QString music = QStringLiteral("/音乐/不在了.mp3");
        const QString text = QStringLiteral("喝水\n站起来走走");
        // The music cannot be played, so a fallback rings, yet the snooze request must still carry
        // this path (checked below).
        m_music.unplayable << music;
        m_window->showReminder(music, text, countdown ? std::optional(kCountdownCaption) : std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Something plays, the fallback, even though the requested music was refused.
        QVERIFY(m_music.playing);
        QVERIFY(m_window->pageRunning());
        if (stoppedFirst)
            QTest::mouseClick(control<QPushButton>("bsSkinButton1"), Qt::LeftButton);

        QSignalSpy asked(m_window.get(), &ReminderWindow::snoozeRequested);
        // Both start true, so a handler or action that never runs fails the checks below instead
        // of passing by default.
        bool shownWhenAsked = true;
        bool menuOpenAfterChoice = true;
        connect(m_window.get(), &ReminderWindow::snoozeRequested, this,
                [&] { shownWhenAsked = m_window->isVisible(); });
        // Registered before the menu opens, because opening it does not return until the menu
        // closes.
        whenMenuShown([&](QMenu* menu) {
            if (choose == QLatin1String("keys")) {
                // item + 1 presses of Down: the first lands on the first entry, so item 2 takes
                // three presses to reach 15 分钟.
                for (int i = 0; i <= item; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(menu)->child(item);
                choice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
            menuOpenAfterChoice = menu->isVisible();
        });
        auto* later = control<QPushButton>("bsSkinButton3");
        if (open == QLatin1String("Alt+L")) {
            // Alt+L reaches the button's shortcut only in the active window.
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            QTest::keyClick(m_window.get(), Qt::Key_L, Qt::AltModifier);
        } else {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(later);
            button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        }

        // Polled, because the choice is handled after the menu's nested loop returns.
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), minutes);
        QCOMPARE(asked.at(0).at(1).toString(), music);
        QCOMPARE(asked.at(0).at(2).toString(), text);
        QVERIFY(!shownWhenAsked); // closed first: whatever follows, the window is not in its way
        QVERIFY(!m_window->isVisible());
        QVERIFY(!menuOpenAfterChoice);
        QVERIFY(!m_music.playing);
        // A stop, not only the pause of 停止闹铃, so a snooze chosen after stopping also ends the
        // music.
        QVERIFY(m_music.stops > 0);
        QVERIFY(!m_window->supervisor().isSupervising());
        QVERIFY(!m_window->supervisor().isCountingDown());
        QVERIFY(!m_window->pageRunning());

        // Shown again, it rings afresh.
        m_window->showReminder(QStringLiteral("/2.mp3"), QStringLiteral("二"), std::nullopt);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_music.played.last(), QStringLiteral("/2.mp3"));
        // The new showing sends no further snooze request by itself.
        QCOMPARE(asked.count(), 1);
    }

    // Opening a FIFO waits for a writer: the music path must not hang the agent.
    void fifoMusicFallsBackWithoutBlocking()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sound")));
        const QString defaultMusic = m_dir.filePath(QStringLiteral("sound/爱的纪念.mp3"));
        // Left from an earlier run in the shared folder, it would make the copy below fail.
        QFile::remove(defaultMusic);
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_DEFAULT_MUSIC), defaultMusic));
        const QString fifo = m_dir.filePath(QStringLiteral("音乐管道.mp3"));
        QFile::remove(fifo);
        // mkfifo returns 0 on success; mode 0600 lets only the owner read and write the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        // The real channel, because only an actual open of the pipe would block; the fake never
        // touches files.
        AudioChannel music;
        ReminderWindow window(music, *m_settings, [] { return -1; }, QStringLiteral(YUESHI_PAGE_PROGRAM));
        FifoRescue rescue(fifo);
        window.showReminder(fifo, QStringLiteral("管道"), std::nullopt);
        // finish() returning true is taken as a sign that the window waited on the pipe, which the
        // message reports.
        QVERIFY2(!rescue.finish(), "the window waited for a writer to the FIFO");
        QVERIFY(music.isPlaying()); // the default music, as for an unplayable file

        // 停止闹铃 silences the real channel while the window stays up; 关闭闹铃 then hides it.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("bsSkinButton1")), Qt::LeftButton);
        QVERIFY(!music.isPlaying());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("bsSkinButton2")), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    void stopKeepsTheWindowAndCloseHidesIt()
    {
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        QVERIFY(m_window->pageRunning());

        m_window->close(); // neither the window manager nor Alt+F4 dismisses it
        QVERIFY(m_window->isVisible());

        QTest::mouseClick(control<QPushButton>("bsSkinButton1"), Qt::LeftButton);
        QVERIFY(m_window->isVisible());
        // 停止闹铃 pauses the music once rather than stopping it.
        QCOMPARE(m_music.pauses, 1);
        QVERIFY(!m_window->supervisor().isSupervising());

        QTest::mouseClick(control<QPushButton>("bsSkinButton2"), Qt::LeftButton);
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_music.playing);
        QVERIFY(!m_window->pageRunning()); // the page goes with the window
    }

    void spectrumDrawsBarsInTheAccentColour()
    {
        m_music.magnitudes[0] = 1.0f;  // full height
        m_music.magnitudes[1] = 0.05f; // 25 pixels
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        QTRY_VERIFY(!m_window->spectrumPicture().isNull());
        const QImage& picture = m_window->spectrumPicture();
        const QRgb accent = qRgb(229, 94, 35);
        const QRgb background = qRgb(239, 235, 231);
        // The picture is kImage height tall; its last row is where every band starts.
        const int bottom = ReminderWindow::kSpectrumHeight - 1;
        QCOMPARE(picture.size(), QSize(169, 107));
        QCOMPARE(picture.pixel(4, 0), accent);
        QCOMPARE(picture.pixel(4, bottom), accent);
        // Column 8 lies between the first two bands and stays background even at the bottom.
        QCOMPARE(picture.pixel(8, bottom), background); // the gap between bands
        QCOMPARE(picture.pixel(13, bottom), accent);
        // Thirty pixels up is above the 25-pixel bar of the second band.
        QCOMPARE(picture.pixel(13, bottom - 30), background);
        // Column 30 belongs to a band whose magnitude is zero, so even its bottom is background.
        QCOMPARE(picture.pixel(30, bottom), background);
    }

    void pageComesFromTheConfiguredServer()
    {
        QTemporaryDir site;
        QDir(site.path()).mkpath(QStringLiteral("tj"));
        QFile page(site.filePath(QStringLiteral("tj/mss200.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The page sets a 25px margin and a red border; the window reports 0px and none below, so
        // those values come from the page as the window shows it, not from its markup.
        page.write("<html><head><meta charset=\"utf-8\"></head>"
                   "<body style=\"margin: 25px; border: 3px solid red\">"
                   "<p>悦时测试页</p><p>第二段</p></body></html>");
        page.close();

        QProcess server;
        const QString address = startWebServer(server, site.path());
        QVERIFY(!address.isEmpty());
        // With this key set, the window fetches tj/mss200.html from the server instead of its own
        // page.
        m_settings->writeText(SettingKeys::kPageServer, address);

        QSignalSpy ready(m_window.get(), &ReminderWindow::pageReady);
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        QVERIFY(ready.wait(30000));
        // The first argument is the address loaded, with the suffix the window appends to the
        // path.
        QCOMPARE(ready.at(0).at(0).toString(), address + QStringLiteral("/tj/mss200.html?6.4.1"));
        // The server's page, not an error page in its place.
        QCOMPARE(ready.at(0).at(1).toString(), QStringLiteral("悦时测试页 第二段"));
        QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("0px"));
        QCOMPARE(ready.at(0).at(3).toString(), QStringLiteral("none"));
        // The page's window is taken into the reminder window.
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("WebBrowser1"))->findChild<QWidget*>());
        // Killed and waited for, so the server does not outlive the QProcess that started it.
        server.kill();
        server.waitForFinished();
    }

    void withoutServerOurOwnPageIsShown()
    {
        // The date is read before and after, so a test that runs across midnight accepts either
        // day's text.
        const QString dayBefore = TimeTexts::dateText(QDate::currentDate());
        QSignalSpy ready(m_window.get(), &ReminderWindow::pageReady);
        m_window->showReminder(QStringLiteral("/1.mp3"), QStringLiteral("一"), std::nullopt);
        QVERIFY(ready.wait(30000));
        const QString dayAfter = TimeTexts::dateText(QDate::currentDate());
        // Without a server the window fills a blank page with its own text, starting with the
        // date.
        QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("about:blank"));
        const QString text = ready.at(0).at(1).toString();
        QVERIFY2(text.contains(QStringLiteral("悦时电脑闹钟提醒您")), qPrintable(text));
        QVERIFY2(text.startsWith(dayBefore) || text.startsWith(dayAfter), qPrintable(text));
        QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("0px"));
    }
};

QTEST_MAIN(TestReminderWindow)
#include "tst_reminder_window.moc"
