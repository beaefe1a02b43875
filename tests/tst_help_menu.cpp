/*
 * Checks the tray menu of AgentWindow, its help submenu and the tray's dialogs. Each test starts
 * an agent on one shared temporary directory, which holds a table file made once and a config.ini
 * rewritten before every test, and passes it a clock with a fixed start time and recording
 * actions. URLs with the http and file schemes that the agent hands to QDesktopServices land in
 * UrlCatcher instead of the desktop, so a test reads exactly what would have opened. Message box
 * texts are kept, and answers are set ahead through setNextAnswer, so boxes can be counted and
 * read.
 */
#include "about_window.h"
#include "agent_window.h"
#include "help_window.h"
#include "settings_keys.h"
#include "test_support.h"
#include "text_fits.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Takes what the agent hands to the desktop's opener.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the desktop opener, in order; init empties it before each test.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this through the slot name "open" given in initTestCase, so renaming
    // it breaks the handler.
    void open(const QUrl& url) { opened << url; }
};

class TestHelpMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every agent the tests start gets this clock, with the same fixed start time.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(7, 0))};
    RecordingActions m_actions;
    UrlCatcher m_catcher;

    // Settings written here before startAgent are the ones the started agent is checked against.
    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }

    // Texts are kept before start, so a box shown while starting is recorded too. An empty pointer
    // comes back when start fails.
    std::unique_ptr<AgentWindow> startAgent()
    {
        auto window = std::make_unique<AgentWindow>(m_dir.path(), m_clock);
        window->messageBox().keepShownTexts();
        if (!window->start(m_actions))
            return {};
        return window;
    }

private slots:
    void initTestCase()
    {
        // Made once for the whole run, in the directory every agent is given.
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        // Both schemes go to the catcher, so neither a web page nor a local file, the help text
        // included, reaches the desktop's own opener.
        for (const char* scheme : {"http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
    }

    // Rebuilding the file keeps settings from one test out of the next. Without it, the page
    // server written by makersPages would let withoutServerTheUserIsTold open a page.
    void init()
    {
        m_catcher.opened.clear();
        QFile::remove(configPath());
        SettingsFile(configPath()).writeFlag(SettingKeys::kShowClock, false);
    }

    void menuInTheTablesOrder()
    {
        auto agent = startAgent();
        QVERIFY(agent);
        QStringList names;
        // Separators are skipped. Items are compared by objectName, which does not change with the
        // text an item shows.
        for (QAction* action : agent->tray().menu().actions())
            if (!action->isSeparator())
                names << action->objectName();
        QCOMPARE(names, (QStringList{"N1", "N13", "N2", "N12", "N3", "N9", "N5", "N8"}));
        QStringList help;
        // The help submenu, by contrast, is compared by visible text, in menu order.
        for (QAction* action : agent->tray().help->actions())
            help << action->text();
        QCOMPARE(help, (QStringList{"帮助文档", "官方网站", "问题反馈", "检查更新", "关于"}));
        QCOMPARE(agent->tray().help->title(), QStringLiteral("帮助"));
    }

    // The help shows in a window of the agent's own, never through the desktop's opener, which
    // may have nothing but a terminal editor for a .txt.
    void helpTextShowsInAWindowOfItsOwn_data()
    {
        // The same text is written in each encoding and must show unchanged, so the reader has to
        // tell UTF-8 from GB18030 without being told.
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("UTF-8, as shipped") << QByteArray("UTF-8");
        QTest::newRow("GB18030, as written on Windows") << QByteArray("GB18030");
    }

    void helpTextShowsInAWindowOfItsOwn()
    {
        QFETCH(QByteArray, encoding);
        const QString text = QStringLiteral("悦时电脑闹钟 使用帮助\n\n  闹钟      定时提醒\n  倒计时    到点提醒\n");
        QFile help(m_dir.filePath(QStringLiteral("帮助文档.txt")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write(QStringEncoder(encoding.constData()).encode(text));
        help.close();
        auto agent = startAgent();
        agent->tray().helpText->trigger();
        // Guarded: closed, the window goes.
        const QPointer<HelpWindow> window = agent->findChild<HelpWindow*>();
        QVERIFY(window);
        // Waits until the window is exposed on screen, so the focus and key checks below meet a
        // mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("悦时电脑闹钟：帮助文档"));
        QVERIFY(!window->isModal());
        auto* shown = window->findChild<QPlainTextEdit*>(QStringLiteral("HelpText"));
        QCOMPARE(shown->toPlainText(), text);
        QVERIFY(shown->isReadOnly());
        QCOMPARE(shown->accessibleName(), QStringLiteral("帮助文档"));
        QCOMPARE(shown->accessibleDescription(), QStringLiteral("HelpText"));
        // No URL and no message box: the text went to the window alone.
        QVERIFY(m_catcher.opened.isEmpty());
        QVERIFY(agent->messageBox().shownTexts().isEmpty());
        // An empty list from cutTexts is the pass; otherwise its entries are joined into the
        // failure message so the failing texts are named.
        const QStringList cut = cutTexts(window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        // Read with the keyboard: the caret moves through the text, and typing changes nothing.
        QTRY_VERIFY(shown->hasFocus());
        // The caret starts at the first character and Down moves it to block 1, the second line. A
        // typed x then leaves the text as it was.
        QCOMPARE(shown->textCursor().position(), 0);
        QTest::keyClick(shown, Qt::Key_Down);
        QCOMPARE(shown->textCursor().blockNumber(), 1);
        QTest::keyClicks(shown, QStringLiteral("x"));
        QCOMPARE(shown->toPlainText(), text);

        // Asked again, the same window comes to the front; Esc closes it.
        agent->tray().helpText->trigger();
        // Still exactly one HelpWindow child after the second trigger.
        QCOMPARE(agent->findChildren<HelpWindow*>().size(), 1);
        QTest::keyClick(shown, Qt::Key_Escape);
        // Either deleted or hidden passes; the QPointer makes the deleted case safe to test.
        QTRY_VERIFY(!window || !window->isVisible());
        // Removed so later tests start without the help file.
        help.remove();
    }

    void missingHelpTextIsSaid()
    {
        const QString path = m_dir.filePath(QStringLiteral("帮助文档.txt"));
        QFile::remove(path);
        auto agent = startAgent();
        // The answer is set before the trigger, so the box returns at once. Its one text must name
        // the full path of the missing file, and neither a window nor a URL follows.
        agent->messageBox().setNextAnswer(QMessageBox::Ok);
        agent->tray().helpText->trigger();
        QCOMPARE(agent->messageBox().shownTexts().size(), 1);
        QVERIFY2(agent->messageBox().shownTexts().first().contains(path),
                 qPrintable(agent->messageBox().shownTexts().first()));
        QVERIFY(!agent->findChild<HelpWindow*>());
        QVERIFY(m_catcher.opened.isEmpty());
    }

    void makersPages_data()
    {
        // item is the help action's object name; the expected address is the page server written
        // by the test plus that page's path.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("address");
        QTest::newRow("官方网站") << "N4" << "http://127.0.0.1:8000/";
        QTest::newRow("问题反馈") << "N6" << "http://127.0.0.1:8000/soft/fankui/?6.4.1";
    }

    void makersPages()
    {
        QFETCH(QString, item);
        QFETCH(QString, address);
        // Written before startAgent, so the server is among the settings the agent starts with.
        SettingsFile(configPath()).writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:8000"));
        auto agent = startAgent();
        // The action is found by object name among the help menu's children.
        agent->tray().help->findChild<QAction*>(item)->trigger();
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(address)});
    }

    void withoutServerTheUserIsTold()
    {
        // init left no page server, so the feedback item must open nothing and say so in exactly
        // one box.
        auto agent = startAgent();
        agent->messageBox().setNextAnswer(QMessageBox::Ok);
        agent->tray().feedback->trigger();
        QVERIFY(m_catcher.opened.isEmpty());
        QCOMPARE(agent->messageBox().shownTexts().size(), 1);
    }

    void checkUpdateStartsTheUpdaterAtOnce()
    {
        // A shell script named Update in m_dir writes a marker file when run; the marker appearing
        // proves the agent started it.
        const QString marker = m_dir.filePath(QStringLiteral("updater_started"));
        QFile updater(m_dir.filePath(QStringLiteral("Update")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // The marker path is single-quoted so a space in the temporary path cannot split it.
        updater.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8());
        updater.close();
        // Without the execute bit the script could not be started directly.
        updater.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto agent = startAgent();
        agent->tray().checkUpdate->trigger();
        // Polled, since the script runs as a separate process and may finish after trigger
        // returns.
        QTRY_VERIFY(QFile::exists(marker));
        updater.remove();
    }

    // The About window and 校对时间 block no other window of the agent (a reminder may ring
    // meanwhile); asked again, the one window comes to the front. A click on the About window's
    // name opens the maker's page.
    void dialogsOfTheTrayAreModeless()
    {
        SettingsFile(configPath()).writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:8000"));
        auto agent = startAgent();
        // Lists visible top-level widgets whose class inherits the named one. inherits takes a C
        // string, hence toLatin1.
        const auto shown = [](const QString& className) {
            QList<QWidget*> windows;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->inherits(className.toLatin1()))
                    windows << window;
            }
            return windows;
        };
        // About is asked for twice and time sync once; one window of each must show, and no modal
        // widget may be active.
        agent->tray().about->trigger();
        agent->tray().about->trigger();
        agent->tray().timeSync->trigger();
        QCOMPARE(shown(QStringLiteral("AboutWindow")).size(), 1);
        QCOMPARE(shown(QStringLiteral("TimeSyncWindow")).size(), 1);
        QVERIFY(!QApplication::activeModalWidget());

        auto* about = qobject_cast<AboutWindow*>(shown(QStringLiteral("AboutWindow")).first());
        QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral("Version 6.4.1"));
        auto* name = about->findChild<QLabel*>(QStringLiteral("ProductName"));
        // The pointing-hand cursor marks the name as clickable. The click must hand exactly one
        // URL, the server plus the page path, to the opener.
        QCOMPARE(name->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8000/tan/yueshi.html"))});
        about->close();
        shown(QStringLiteral("TimeSyncWindow")).first()->close();
        // Closing may hide or delete, so the check polls until no visible window of either class
        // is left.
        QTRY_VERIFY(shown(QStringLiteral("AboutWindow")).isEmpty() && shown(QStringLiteral("TimeSyncWindow")).isEmpty());
    }

    // Laid out by the desktop's fonts: no line runs off the window, with or without a site.
    void aboutWindowShowsEveryLineWhole_data()
    {
        QTest::addColumn<QString>("site");
        // An empty site and a long one; every line must show whole in both.
        QTest::newRow("no site") << QString();
        QTest::newRow("a long site") << QStringLiteral("http://www.yueshi.example.com.cn/tan/yueshi.html");
    }

    void aboutWindowShowsEveryLineWhole()
    {
        QFETCH(QString, site);
        // Built on its own from the site alone, without an agent.
        AboutWindow about(site);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QStringList cut = cutTexts(&about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // Besides fitting its texts, the window must not fall below the asserted width and height.
        QVERIFY(about.width() >= 298 && about.height() >= 144);
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_help_menu.moc"
