// The reminder window where no foreign window can be embedded (Wayland; here the offscreen
// platform): it rings without starting the page, and its page box says why it is empty.
#include "reminder_window.h"
#include "settings_file.h"
#include "test_support.h"
#include "text_fits.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TestReminderWithoutX11 : public QObject
{
    Q_OBJECT

private slots:
    void ringsWithoutPage()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QTemporaryDir dir;
        FakeSoundPlayer music;
        SettingsFile settings(dir.filePath(QStringLiteral("config.ini")));
        // A real page program: were it started, it would run.
        ReminderWindow window(music, settings, [] { return 0; }, QStringLiteral(YUESHI_PAGE_PROGRAM));
        window.showReminder(QStringLiteral("/音乐/起床.mp3"), QStringLiteral("提醒"), std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!window.pageRunning());
        auto* noPage = window.findChild<QLabel*>(QStringLiteral("NoPageLine"));
        QVERIFY(noPage);
        QVERIFY(noPage->isVisible());
        QCOMPARE(noPage->text(), QStringLiteral("（此桌面无法显示网页）"));
        QCOMPARE(noPage->accessibleDescription(), QStringLiteral("NoPageLine"));
        QCOMPARE(cutTexts(&window).filter(QStringLiteral("NoPageLine")), QStringList());
    }
};

QTEST_MAIN(TestReminderWithoutX11)
#include "tst_reminder_without_x11.moc"
