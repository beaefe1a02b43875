// Under the X server of the test command: keys pressed through xdotool (XTEST), as a user would.
#include "global_hot_keys.h"
#include "hot_key_code.h"
#include "other_x_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using Id = GlobalHotKeys::Id;

namespace {

// Runs "xdotool key" with the chord, which presses and releases the keys through the X server's
// test extension. It returns true only when xdotool exits with 0, so a tool that cannot be
// started, or that reports failure, fails the calling QVERIFY instead of going unnoticed.
bool pressKeys(const QString& chord)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}) == 0;
}

// Lists the id carried by each recorded pressed signal, in emission order. Comparing the list with
// a one-element list proves the press came out exactly once, with no other id beside it.
QList<Id> idsOf(const QSignalSpy& spy)
{
    QList<Id> ids;
    for (const QList<QVariant>& arguments : spy)
        ids << arguments.at(0).value<Id>();
    return ids;
}

} // namespace

// Presses keys from outside through pressKeys and reads emissions through QSignalSpy. Other
// OtherClient instances take grabs to prove which chords are still free.
class TestGlobalHotKeys : public QObject
{
    Q_OBJECT

    OtherClient m_observer;

    // Num Lock and Caps Lock toggle, so each key is pressed only when the observed bit differs
    // from the wanted one; pressing blindly would turn off a lock that is already right. Example:
    // wanted kNumLock with both locks off presses Num_Lock once and leaves Caps Lock alone.
    void setLocks(quint16 wanted)
    {
        if ((m_observer.locks() & kNumLock) != (wanted & kNumLock))
            QVERIFY(pressKeys(QStringLiteral("Num_Lock")));
        if ((m_observer.locks() & kCapsLock) != (wanted & kCapsLock))
            QVERIFY(pressKeys(QStringLiteral("Caps_Lock")));
        // Polls until the observer reports exactly the wanted bits, so the chord pressed next runs
        // in a known lock state.
        QTRY_COMPARE(m_observer.locks(), wanted);
    }

    // Presses a chord that must not fire, then the spoken-time key: X delivers in order, so
    // once the second has arrived the first would have too.
    void pressNothingThenSpeak(const QString& chord, QSignalSpy& spy)
    {
        QVERIFY(pressKeys(chord));
        QVERIFY(pressKeys(QStringLiteral("ctrl+F5")));
        // Waits for the speak key only. The exact list compared next also catches an emission from
        // the first chord, which would appear ahead of SpeakTime.
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(idsOf(spy), QList<Id>{Id::SpeakTime});
        // Emptied so the caller's later checks count only emissions that come after this call.
        spy.clear();
    }

private slots:
    void initTestCase()
    {
        // Grabs belong to X, so under another platform, or without the observer's connection, the
        // run stops here at once instead of every test timing out on its own.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_observer.isConnected());
    }

    // Runs after every test function and every data row. Switching both locks off keeps a row that
    // turned NumLock or CapsLock on from changing the next row's state.
    void cleanup() { setLocks(0); }

    // A passive X grab matches only the exact modifier state, lock bits included. The rows with
    // NumLock, CapsLock or both on therefore check that a registered chord answers in those lock
    // states, not only with the locks off.
    void pressEmitsItsId_data()
    {
        QTest::addColumn<int>("hideCode");
        QTest::addColumn<QString>("chord");
        QTest::addColumn<int>("locks");
        QTest::addColumn<Id>("expected");

        // The default hide code pairs with ctrl+F3, as the first rows show. Rows with a code of
        // their own name the chord in the row title, and the pressed chord must match it.
        const int hide = HotKeyCode::kDefaultHide;
        QTest::newRow("Ctrl+F3") << hide << "ctrl+F3" << 0 << Id::HideOrCallUp;
        QTest::newRow("Ctrl+F5") << hide << "ctrl+F5" << 0 << Id::SpeakTime;
        QTest::newRow("Ctrl+F3, NumLock on")
            << hide << "ctrl+F3" << int(kNumLock) << Id::HideOrCallUp;
        QTest::newRow("Ctrl+F5, NumLock on") << hide << "ctrl+F5" << int(kNumLock) << Id::SpeakTime;
        QTest::newRow("Ctrl+F3, CapsLock on")
            << hide << "ctrl+F3" << int(kCapsLock) << Id::HideOrCallUp;
        QTest::newRow("Ctrl+F3, both locks on")
            << hide << "ctrl+F3" << int(kNumLock | kCapsLock) << Id::HideOrCallUp;
        // These rows cover a letter with two and with three modifiers, an arrow key, a punctuation
        // key, a keypad key and the space bar, each passing its stored code as the hide key.
        QTest::newRow("Shift+Alt+A") << 0xA041 << "shift+alt+a" << 0 << Id::HideOrCallUp;
        QTest::newRow("Ctrl+Shift+Alt+Z, NumLock on")
            << 0xE05A << "ctrl+shift+alt+z" << int(kNumLock) << Id::HideOrCallUp;
        QTest::newRow("Alt+Left") << 0x8025 << "alt+Left" << 0 << Id::HideOrCallUp;
        QTest::newRow("Ctrl+;") << 0x40BA << "ctrl+semicolon" << 0 << Id::HideOrCallUp;
        QTest::newRow("Ctrl+Num -") << 0x406D << "ctrl+KP_Subtract" << 0 << Id::HideOrCallUp;
        QTest::newRow("Ctrl+Space") << 0x4020 << "ctrl+space" << 0 << Id::HideOrCallUp;
        // One key in both chords: the modifiers tell them apart.
        QTest::newRow("Ctrl+F5 beside Ctrl+Shift+F5") << 0x6074 << "ctrl+F5" << 0 << Id::SpeakTime;
        // With NumLock on, the extra Shift must still select the hide key even though the speak
        // key shares F5.
        QTest::newRow("Ctrl+Shift+F5 beside Ctrl+F5")
            << 0x6074 << "ctrl+shift+F5" << int(kNumLock) << Id::HideOrCallUp;
    }

    void pressEmitsItsId()
    {
        QFETCH(int, hideCode);
        QFETCH(QString, chord);
        QFETCH(int, locks);
        QFETCH(Id, expected);

        setLocks(locks);
        // A fresh object per row; at the end of the row it is destroyed, which releases its grabs,
        // as destructionReleasesTheKeys checks.
        GlobalHotKeys hotKeys;
        QSignalSpy spy(&hotKeys, &GlobalHotKeys::pressed);
        hotKeys.registerKeys(hideCode, HotKeyCode::kDefaultSpeak);
        // Both keys must be registered before the press; otherwise a missing emission would only
        // show up as a timeout.
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));

        QVERIFY(pressKeys(chord));
        QTRY_VERIFY(!spy.isEmpty());
        // The exact comparison rejects a second emission or a wrong id, not just a missing one.
        QCOMPARE(idsOf(spy), QList<Id>{expected});
    }

    // Registering twice must swap the hide key. After the second call Ctrl+F3 stays silent while
    // Ctrl+F4 emits HideOrCallUp; the speak key, passed unchanged both times, keeps working.
    void reRegistrationReleasesTheOldKey()
    {
        GlobalHotKeys hotKeys;
        QSignalSpy spy(&hotKeys, &GlobalHotKeys::pressed);
        hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
        hotKeys.registerKeys(0x4073 /* Ctrl+F4 */, HotKeyCode::kDefaultSpeak);

        pressNothingThenSpeak(QStringLiteral("ctrl+F3"), spy);
        QVERIFY(pressKeys(QStringLiteral("ctrl+F4")));
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(idsOf(spy), QList<Id>{Id::HideOrCallUp});

        // Another program may take the old chord in every lock state.
        OtherClient other;
        // OtherClient::grab fails while some client still holds the same key and modifiers.
        // Success in every lock variant therefore proves none of the old chord's grabs remained.
        for (const quint16 variant : kLockVariants)
            QVERIFY(other.grab(kF3, kCtrl | variant));
    }

    void destructionReleasesTheKeys()
    {
        {
            // The inner block ends the object's life before any grab is tried.
            GlobalHotKeys hotKeys;
            hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
            QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        }
        OtherClient other;
        // Both keys are checked in every lock variant, since one grab left behind in a single
        // state would be enough to block another program there.
        for (const quint16 variant : kLockVariants) {
            QVERIFY(other.grab(kF3, kCtrl | variant));
            QVERIFY(other.grab(kF5, kCtrl | variant));
        }
    }

    // The other program holds Ctrl+F3 in one lock state (as Xfce holds its workspace keys): the
    // key is unavailable, held elsewhere as the settings page will say, the other key works,
    // and none of the chord's states stays grabbed by us.
    void keyHeldByAnotherProgram_data()
    {
        QTest::addColumn<int>("heldVariant");

        QTest::newRow("held as it is") << 0;
        QTest::newRow("held with NumLock only") << int(kNumLock);
    }

    void keyHeldByAnotherProgram()
    {
        QFETCH(int, heldVariant);
        // Any warning fails the test, so a refused grab has to surface through problem(), not as a
        // logged warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        OtherClient holder;
        // The holder grabs before registration, so GlobalHotKeys meets the conflict while
        // grabbing.
        QVERIFY(holder.grab(kF3, kCtrl | heldVariant));

        GlobalHotKeys hotKeys;
        QSignalSpy spy(&hotKeys, &GlobalHotKeys::pressed);
        hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));
        // The refused key reports HeldElsewhere; the speak key, on another chord, reports None.
        QCOMPARE(hotKeys.problem(Id::HideOrCallUp), GlobalHotKeys::Problem::HeldElsewhere);
        QCOMPARE(hotKeys.problem(Id::SpeakTime), GlobalHotKeys::Problem::None);

        // Chooses the lock state the holder does not hold: 0 gives NumLock on, and kNumLock ^
        // kNumLock gives locks off. In that state only a grab of ours could catch Ctrl+F3, so a
        // partial grab left behind would emit HideOrCallUp and fail the check.
        setLocks(quint16(heldVariant) ^ kNumLock);
        pressNothingThenSpeak(QStringLiteral("ctrl+F3"), spy);

        OtherClient other;
        for (const quint16 variant : kLockVariants) {
            // The holder's own state is skipped, since its grab still stands there and that grab
            // would fail whatever we did.
            if (variant != heldVariant)
                QVERIFY(other.grab(kF3, kCtrl | variant));
        }
    }

    void unusableCodes_data()
    {
        QTest::addColumn<int>("code");

        // Three codes that name no key. Each must give NoKey for the hide key while the default
        // speak key still registers.
        QTest::newRow("nothing stored") << 0;
        QTest::newRow("unknown virtual key") << 0x40FF;
        QTest::newRow("negative number") << -1;
    }

    void unusableCodes()
    {
        QFETCH(int, code);
        GlobalHotKeys hotKeys;
        hotKeys.registerKeys(code, HotKeyCode::kDefaultSpeak);
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));
        // NoKey rather than HeldElsewhere: nothing was grabbed, so no other program is named as
        // the holder.
        QCOMPARE(hotKeys.problem(Id::HideOrCallUp), GlobalHotKeys::Problem::NoKey);
    }

    // As under Windows, a chord registers once: the second key with the same chord is
    // unavailable and the chord serves the first.
    void oneChordServesTheFirstKeyOnly()
    {
        GlobalHotKeys hotKeys;
        QSignalSpy spy(&hotKeys, &GlobalHotKeys::pressed);
        // Both keys get the default hide code, so the speak key is the second one with the same
        // chord.
        hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultHide);
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(!hotKeys.isRegistered(Id::SpeakTime));
        QCOMPARE(hotKeys.problem(Id::SpeakTime), GlobalHotKeys::Problem::SameAsOther);

        QVERIFY(pressKeys(QStringLiteral("ctrl+F3")));
        QTRY_VERIFY(!spy.isEmpty());
        // The press reaches the first key only: one HideOrCallUp and no SpeakTime.
        QCOMPARE(idsOf(spy), QList<Id>{Id::HideOrCallUp});
    }
};

// QTEST_MAIN builds a GUI application object, which the platform check in initTestCase needs.
QTEST_MAIN(TestGlobalHotKeys)
#include "tst_global_hot_keys.moc"
