// The offscreen platform, though an X server runs beside it: the hot keys stay unavailable and
// grab nothing there.
#include "global_hot_keys.h"
#include "hot_key_code.h"
#include "other_x_client.h"

#include <QGuiApplication>
#include <QTest>

using Id = GlobalHotKeys::Id;

class TestHotKeysWithoutX11 : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsGrabbed()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));

        GlobalHotKeys hotKeys;
        hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
        hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(!hotKeys.isRegistered(Id::SpeakTime));
        // Another key would not help.
        QCOMPARE(hotKeys.problem(Id::HideOrCallUp), GlobalHotKeys::Problem::Unavailable);
        QCOMPARE(hotKeys.problem(Id::SpeakTime), GlobalHotKeys::Problem::Unavailable);

        OtherClient other;
        QVERIFY(other.isConnected());
        for (const quint16 variant : kLockVariants) {
            QVERIFY(other.grab(kF3, kCtrl | variant));
            QVERIFY(other.grab(kF5, kCtrl | variant));
        }
    }
};

QTEST_MAIN(TestHotKeysWithoutX11)
#include "tst_hot_keys_without_x11.moc"
