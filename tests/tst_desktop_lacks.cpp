/*
 * Checks DesktopLacks, which turns an XDG_CURRENT_DESKTOP value into advice for getting a tray
 * icon shown, and builds the agent's notice from three flags (tell the tray, tell the hot keys,
 * whether the icon can show) plus that value. trayRemedy is checked alone and through message,
 * which includes the advice only when the tray is told. Messages are split at blank lines and each
 * paragraph must contain one given word, in order.
 */
#include "desktop_lacks.h"

#include <QTest>

// What the agent says where the desktop shows no tray icon or gives no global hot keys.
class TestDesktopLacks : public QObject
{
    Q_OBJECT

  private slots:
    // The remedy named is that of the desktop at hand; none where none is known for sure.
    void trayRemedyFollowsTheDesktop_data()
    {
        QTest::addColumn<QString>("currentDesktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<QString>("remedy");         // a word of it; empty: no remedy
        QTest::newRow("GNOME") << "GNOME"
                               << "gnome-shell-extension-appindicator";
        // An unknown first entry such as ubuntu lets the GNOME entry after it give its advice.
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME"
                                        << "gnome-shell-extension-appindicator";
        QTest::newRow("KDE") << "KDE"
                             << "“系统托盘”";
        QTest::newRow("Xfce") << "XFCE"
                              << "状态托盘插件";
        QTest::newRow("Xfce, other case") << "xfce"
                                          << "状态托盘插件";
        QTest::newRow("LXQt") << "LXQt"
                              << "Status Notifier";
        QTest::newRow("LXDE") << "LXDE"
                              << "添加/删除面板项目";
        QTest::newRow("MATE") << "MATE"
                              << "通知区域";
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "向面板添加小程序";
        // Budgie comes before GNOME in the value, and its own advice wins over GNOME's.
        QTest::newRow("Budgie before GNOME") << "Budgie:GNOME"
                                             << "Budgie 桌面设置";
        // Unlike ubuntu:GNOME, a GNOME-Flashback entry keeps the GNOME Shell extension from being
        // suggested.
        QTest::newRow("GNOME Flashback is no GNOME Shell") << "GNOME-Flashback:GNOME"
                                                           << "";
        QTest::newRow("Deepin") << "Deepin"
                                << "";
        QTest::newRow("UKUI") << "UKUI"
                              << "";
        QTest::newRow("unknown") << "Hyprland"
                                 << "";
        QTest::newRow("unset") << ""
                               << "";
    }

    void trayRemedyFollowsTheDesktop()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QString, remedy);
        const QString said = DesktopLacks::trayRemedy(currentDesktop);
        // An empty expected word means no advice at all; otherwise the advice need only contain
        // the word, and the text said is printed if the check fails.
        if (remedy.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(remedy), qPrintable(said));
        // Only one desktop's advice, and only in the message when the tray is told.
        const QString message = DesktopLacks::message({true, false, false}, currentDesktop);
        // The heading 桌面： appears once when trayRemedy has advice and never when it has none.
        QCOMPARE(message.count(QStringLiteral("桌面：")), remedy.isEmpty() ? 0 : 1);
        QVERIFY(message.contains(QStringLiteral("此桌面没有显示托盘图标的地方")));
        QVERIFY(!DesktopLacks::message({false, true, false}, currentDesktop)
                     .contains(QStringLiteral("桌面：")));
    }

    // Every row uses XFCE, so the tray paragraph is followed by the Xfce advice; iconCanShow picks
    // the closing paragraph, pointing at the tray icon when it can show and asking to start again
    // otherwise.
    void messageSaysWhatIsLacking_data()
    {
        QTest::addColumn<bool>("tellTray");
        QTest::addColumn<bool>("tellHotKeys");
        QTest::addColumn<bool>("iconCanShow");
        QTest::addColumn<QStringList>("paragraphs"); // a word of each, in order
        const QString noTray = QStringLiteral("此桌面没有显示托盘图标的地方");
        const QString xfce = QStringLiteral("Xfce 桌面");
        const QString noHotKeys = QStringLiteral("此桌面不提供全局热键");
        const QString clickIcon = QStringLiteral("请点击托盘图标");
        const QString startAgain = QStringLiteral("需要设置时，再次启动");
        QTest::newRow("nothing to tell") << false << false << true << QStringList();
        QTest::newRow("no tray") << true << false << false << QStringList{noTray, xfce, startAgain};
        QTest::newRow("no hot keys") << false << true << true << QStringList{noHotKeys, clickIcon};
        QTest::newRow("neither") << true << true << false
                                 << QStringList{noTray, xfce, noHotKeys, startAgain};
        // The icon cannot show, but the tray is not told, so only the hot-key paragraph and the
        // closing one remain.
        QTest::newRow("no hot keys, no tray told before")
            << false << true << false << QStringList{noHotKeys, startAgain};
    }

    void messageSaysWhatIsLacking()
    {
        QFETCH(bool, tellTray);
        QFETCH(bool, tellHotKeys);
        QFETCH(bool, iconCanShow);
        QFETCH(QStringList, paragraphs);
        // Splitting drops empty parts, so an empty message gives zero paragraphs.
        const QStringList said =
            DesktopLacks::message({tellTray, tellHotKeys, iconCanShow}, QStringLiteral("XFCE"))
                .split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
        QCOMPARE(said.size(), paragraphs.size());
        for (int i = 0; i < said.size(); ++i)
            QVERIFY2(said[i].contains(paragraphs[i]), qPrintable(said[i]));
    }
};

QTEST_GUILESS_MAIN(TestDesktopLacks)
#include "tst_desktop_lacks.moc"
