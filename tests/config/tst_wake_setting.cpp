/*
 * Checks the text the settings page gives for waking the computer from sleep, for each mix of a
 * fake real-time clock folder and a fake wake helper on a private system bus. Each row builds a
 * temporary rtc folder and points the window's context at it before the window opens. It then
 * compares the label and the checkbox's accessible description with the expected text, and checks
 * that no text is cut.
 */
#include "config_window_fixture.h"
#include "main_window.h"
#include "page_control.h"
#include "private_system_bus.h"
#include "sleep_waker.h"
#include "text_fits.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

// What the settings page says this computer allows for waking it from sleep: found when the
// window opens, from the real-time clocks, the right to arm a wake timer and the helper on the
// (private) system bus. Run again under setpriv without that right.
class TestWakeSetting : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_bus;
    const QDateTime m_now{QDate(2026, 12, 16), QTime(21, 0)};

private slots:
    void initTestCase()
    {
        // In the run without the right, this first confirms that the right is really missing.
        if (qEnvironmentVariableIsSet("YUESHI_EXPECT_NO_WAKE_RIGHT"))
            QVERIFY(!SleepWaking::mayArmWakeTimer());
        QVERIFY(m_bus.start());
    }

    void pageSaysWhatThisComputerAllows_data()
    {
        QTest::addColumn<bool>("clock");
        QTest::addColumn<bool>("helper");
        const bool right = SleepWaking::mayArmWakeTimer();
        QTest::addColumn<QString>("expected");
        QTest::newRow("no real-time clock") << false << true << "此系统不能定时唤醒";
        // Without a helper, the expected text depends on whether this process may arm a wake timer
        // itself.
        QTest::newRow("a clock, no helper") << true << false << (right ? "可以唤醒" : "需要安装唤醒助手");
        QTest::newRow("a clock and the helper") << true << true << "可以唤醒";
    }
    void pageSaysWhatThisComputerAllows()
    {
        QFETCH(bool, clock);
        QFETCH(bool, helper);
        QFETCH(QString, expected);
        if (helper)
            QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_wake_helper.py"), QStringLiteral("accept")));
        // Stops the helper on every exit from the row, even a failed check, so the next row starts
        // without it.
        const auto stop = qScopeGuard([this] { m_bus.stopService(); });

        QTemporaryDir rtc;
        if (clock) {
            // An empty rtc0/wakealarm file makes the clock count as present.
            QVERIFY(QDir(rtc.path()).mkpath(QStringLiteral("rtc0")));
            QFile alarm(rtc.filePath(QStringLiteral("rtc0/wakealarm")));
            QVERIFY(alarm.open(QIODevice::WriteOnly));
        }
        ConfigWindowFixture f(m_now);
        f.create();
        // Set between create() and open(), because the page finds its state when the window opens.
        f.window().context().rtcClassFolder = rtc.path();
        QVERIFY(f.open());
        auto* label = f.find<QLabel>("LabelS_HuanXing");
        // Retries until the text matches, since the label may be set after open() returns.
        QTRY_COMPARE(label->text(), expected);
        f.window().pageControl()->setCurrentIndex(f.window().pageControl()->count() - 1);
        auto* box = f.find<QCheckBox>("CheckBoxS_HuanXing");
        QCOMPARE(box->text(), QStringLiteral("计算机睡眠时到点唤醒它"));
        QVERIFY(!box->isChecked());
        QCOMPARE(box->accessibleDescription(), expected);
        const QStringList cut = cutTexts(&f.window());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestWakeSetting)
#include "tst_wake_setting.moc"
