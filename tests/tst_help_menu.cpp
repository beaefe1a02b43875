#include "about_window.h"
#include "agent_window.h"
#include "settings_keys.h"
#include "test_support.h"
#include "text_fits.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Takes what the agent hands to the desktop's opener.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestHelpMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(7, 0))};
    RecordingActions m_actions;
    UrlCatcher m_catcher;

    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }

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
        createPlanTableFile(m_dir.filePath(QStringLiteral("data.tdb")));
        for (const char* scheme : {"http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
    }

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
        for (QAction* action : agent->tray().menu().actions())
            if (!action->isSeparator())
                names << action->objectName();
        QCOMPARE(names, (QStringList{"N1", "N13", "N2", "N12", "N3", "N9", "N5", "N8"}));
        QStringList help;
        for (QAction* action : agent->tray().help->actions())
            help << action->text();
        QCOMPARE(help, (QStringList{"帮助文档", "官方网站", "问题反馈", "检查更新", "关于"}));
        QCOMPARE(agent->tray().help->title(), QStringLiteral("帮助"));
    }

    void helpTextIsOpenedFromTheProgramsFolder()
    {
        QFile help(m_dir.filePath(QStringLiteral("帮助文档.txt")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        auto agent = startAgent();
        agent->tray().helpText->trigger();
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(help.fileName())});
        help.remove();
        agent->messageBox().setNextAnswer(QMessageBox::Ok);
        agent->tray().helpText->trigger();
        QCOMPARE(agent->messageBox().shownTexts(), QStringList{QStringLiteral("没有找到文件")});
    }

    void makersPages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("address");
        QTest::newRow("官方网站") << "N4" << "http://127.0.0.1:8000/";
        QTest::newRow("问题反馈") << "N6" << "http://127.0.0.1:8000/soft/fankui/?6.4.1";
    }

    void makersPages()
    {
        QFETCH(QString, item);
        QFETCH(QString, address);
        SettingsFile(configPath()).writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:8000"));
        auto agent = startAgent();
        agent->tray().help->findChild<QAction*>(item)->trigger();
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(address)});
    }

    void withoutServerTheUserIsTold()
    {
        auto agent = startAgent();
        agent->messageBox().setNextAnswer(QMessageBox::Ok);
        agent->tray().feedback->trigger();
        QVERIFY(m_catcher.opened.isEmpty());
        QCOMPARE(agent->messageBox().shownTexts().size(), 1);
    }

    void checkUpdateStartsTheUpdaterAtOnce()
    {
        const QString marker = m_dir.filePath(QStringLiteral("updater_started"));
        QFile updater(m_dir.filePath(QStringLiteral("Update")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8());
        updater.close();
        updater.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto agent = startAgent();
        agent->tray().checkUpdate->trigger();
        QTRY_VERIFY(QFile::exists(marker));
        updater.remove();
    }

    // The About window runs modally; a click on the name opens the maker's page.
    void aboutWindowOpensTheMakersPage()
    {
        SettingsFile(configPath()).writeText(SettingKeys::kPageServer, QStringLiteral("http://127.0.0.1:8000"));
        auto agent = startAgent();
        QString version;
        QTimer::singleShot(0, this, [&] {
            auto* about = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
            QVERIFY(about);
            QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
            version = about->findChild<QLabel*>(QStringLiteral("Version"))->text();
            auto* name = about->findChild<QLabel*>(QStringLiteral("ProductName"));
            QCOMPARE(name->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(name, Qt::LeftButton);
            about->close();
        });
        agent->tray().about->trigger();
        QCOMPARE(version, QStringLiteral("Version 6.4.1"));
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8000/tan/yueshi.html"))});
    }

    // Laid out by the desktop's fonts: no line runs off the window, with or without a site.
    void aboutWindowShowsEveryLineWhole_data()
    {
        QTest::addColumn<QString>("site");
        QTest::newRow("no site") << QString();
        QTest::newRow("a long site") << QStringLiteral("http://www.yueshi.example.com.cn/tan/yueshi.html");
    }

    void aboutWindowShowsEveryLineWhole()
    {
        QFETCH(QString, site);
        AboutWindow about(site);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QStringList cut = cutTexts(&about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY(about.width() >= 298 && about.height() >= 144);
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_help_menu.moc"
