/*
 * Tests HotKeyCode, which turns a stored integer hot-key code into a Qt key, modifiers, an X
 * keysym and display text, and turns a Qt key back into a code. The rows show the layout: the low
 * byte is the virtual key, and 0x4000, 0x2000 and 0x8000 add Ctrl, Shift and Alt. Other tests
 * check that bad codes give empty results everywhere, that each decodable code round-trips, and
 * that keys from an editor map to codes. They also cover the forms asked of a Wayland desktop and
 * reading config.ini in decimal or hex.
 */
#include "hot_key_code.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using HotKeyCode::Key;

// Needed so that Qt::Key can be a QTest column type and a QFETCH target.
Q_DECLARE_METATYPE(Qt::Key)

namespace {

constexpr Qt::KeyboardModifiers kNone;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
// Keypad keys share Qt key values with the main keys, for example Qt::Key_1, so only this flag
// tells Num 1 from the digit-row 1.
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

} // namespace

class TestHotKeyCode : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a stored code and everything it must decode to. For example 16498 is 0x4072:
    // 0x4000 gives Ctrl and 0x72 gives F3, so the text is "Ctrl+F3". 16500 is 0x4074, which is
    // Ctrl+F5.
    void storedCodeToKey_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<QString>("text");

        QTest::newRow("default hide: Ctrl+F3")
            << 16498 << Qt::Key_F3 << kCtrl << 0xffc0u << "Ctrl+F3";
        QTest::newRow("default speak: Ctrl+F5")
            << 16500 << Qt::Key_F5 << kCtrl << 0xffc2u << "Ctrl+F5";
        QTest::newRow("Ctrl alone") << 0x4041 << Qt::Key_A << kCtrl << 0x61u << "Ctrl+A";
        QTest::newRow("Shift+Alt")
            << 0xA041 << Qt::Key_A << (kShift | kAlt) << 0x61u << "Shift+Alt+A";
        QTest::newRow("Ctrl+Alt") << 0xC041 << Qt::Key_A << (kCtrl | kAlt) << 0x61u << "Ctrl+Alt+A";
        // 0xE05A sets all three modifier bits (0x4000 | 0x2000 | 0x8000) over 0x5A, which is Z.
        QTest::newRow("all three")
            << 0xE05A << Qt::Key_Z << (kCtrl | kShift | kAlt) << 0x7au << "Ctrl+Shift+Alt+Z";
        QTest::newRow("no modifier") << 0x0072 << Qt::Key_F3 << kNone << 0xffc0u << "F3";
        QTest::newRow("digit row") << 0x4031 << Qt::Key_1 << kCtrl << 0x31u << "Ctrl+1";
        // Same Qt key as the digit-row row, but 0x61 instead of 0x31 and keysym 0xffb1 instead of
        // 0x31, so the keypad flag must survive both ways.
        QTest::newRow("keypad digit")
            << 0x4061 << Qt::Key_1 << (kCtrl | kKeypad) << 0xffb1u << "Ctrl+Num 1";
        QTest::newRow("keypad minus")
            << 0x406D << Qt::Key_Minus << (kCtrl | kKeypad) << 0xffadu << "Ctrl+Num -";
        QTest::newRow("minus above the letters")
            << 0x40BD << Qt::Key_Minus << kCtrl << 0x2du << "Ctrl+-";
        QTest::newRow("F1") << 0x8070 << Qt::Key_F1 << kAlt << 0xffbeu << "Alt+F1";
        QTest::newRow("F24") << 0x4087 << Qt::Key_F24 << kCtrl << 0xffd5u << "Ctrl+F24";
        QTest::newRow("space") << 0x4020 << Qt::Key_Space << kCtrl << 0x20u << "Ctrl+Space";
        QTest::newRow("enter") << 0x400D << Qt::Key_Return << kCtrl << 0xff0du << "Ctrl+Enter";
        QTest::newRow("escape") << 0x401B << Qt::Key_Escape << kCtrl << 0xff1bu << "Ctrl+Esc";
        QTest::newRow("left arrow") << 0x8025 << Qt::Key_Left << kAlt << 0xff51u << "Alt+Left";
        QTest::newRow("page down")
            << 0x4022 << Qt::Key_PageDown << kCtrl << 0xff56u << "Ctrl+Page Down";
        QTest::newRow("delete") << 0xC02E << Qt::Key_Delete << (kCtrl | kAlt) << 0xffffu
                                << "Ctrl+Alt+Delete";
        QTest::newRow("pause") << 0x4013 << Qt::Key_Pause << kCtrl << 0xff13u << "Ctrl+Pause";
        QTest::newRow("print screen")
            << 0x402C << Qt::Key_Print << kCtrl << 0xff61u << "Ctrl+Print Screen";
        QTest::newRow("semicolon") << 0x40BA << Qt::Key_Semicolon << kCtrl << 0x3bu << "Ctrl+;";
        QTest::newRow("backslash") << 0x40DC << Qt::Key_Backslash << kCtrl << 0x5cu << "Ctrl+\\";
        QTest::newRow("grave") << 0x40C0 << Qt::Key_QuoteLeft << kCtrl << 0x60u << "Ctrl+`";
    }

    // Checks the decode, the text and fromKey on the same row, so every row is also a round trip.
    void storedCodeToKey()
    {
        QFETCH(int, code);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(uint, keysym);
        QFETCH(QString, text);

        const std::optional<Key> found = HotKeyCode::toKey(code);
        QVERIFY(found);
        QCOMPARE(found->key, key);
        QCOMPARE(found->modifiers, modifiers);
        QCOMPARE(found->keysym, keysym);
        QCOMPARE(HotKeyCode::displayText(code), text);
        QCOMPARE(HotKeyCode::fromKey(key, modifiers), std::optional<int>(code));
    }

    // Rejected for different reasons: 0x4000 has no key byte, 0x14072 sets bit 16, and 0x4172 sets
    // bit 8, which is neither key byte nor a modifier bit.
    void notAHotKey_data()
    {
        QTest::addColumn<int>("code");

        QTest::newRow("zero") << 0;
        QTest::newRow("modifier without key") << 0x4000;
        QTest::newRow("unknown virtual key") << 0x40FF;
        QTest::newRow("mouse button code") << 0x4001;
        QTest::newRow("negative") << -1;
        QTest::newRow("beyond 16 bits") << 0x14072;
        QTest::newRow("stray bit beside the modifiers") << 0x4172;
    }

    // A rejected code must give an empty result from every accessor, not a partial one.
    void notAHotKey()
    {
        QFETCH(int, code);
        QVERIFY(!HotKeyCode::toKey(code));
        QCOMPARE(HotKeyCode::displayText(code), QString());
        QCOMPARE(HotKeyCode::shortcutTrigger(code), QString());
        QVERIFY(!HotKeyCode::qtKeyCombination(code));
    }

    // What a Wayland desktop is asked for: the portal's trigger text names keysyms as
    // xkbcommon does, KDE's service takes Qt's key numbers.
    void desktopShortcutForms_data()
    {
        // trigger is the text naming keysyms; qtKeys is the combined int of a QKeyCombination.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("qtKeys");

        QTest::newRow("default hide") << int(HotKeyCode::kDefaultHide) << "CTRL+F3"
                                      << (Qt::CTRL | Qt::Key_F3).toCombined();
        QTest::newRow("default speak") << int(HotKeyCode::kDefaultSpeak) << "CTRL+F5"
                                       << (Qt::CTRL | Qt::Key_F5).toCombined();
        // The trigger orders modifiers CTRL, ALT, SHIFT and names the letter in lower case.
        // Display text instead uses the order Ctrl, Shift, Alt.
        QTest::newRow("letter, all modifiers") << 0xE048 << "CTRL+ALT+SHIFT+h"
                                               << (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_H).toCombined();
        QTest::newRow("digit row") << 0x8031 << "ALT+1" << (Qt::ALT | Qt::Key_1).toCombined();
        // The combined value keeps Qt::KeypadModifier, so keypad keys stay distinct from digit-row
        // keys there too.
        QTest::newRow("keypad digit") << 0x4061 << "CTRL+KP_1"
                                      << QKeyCombination(kCtrl | kKeypad, Qt::Key_1).toCombined();
        QTest::newRow("keypad minus") << 0x406D << "CTRL+KP_Subtract"
                                      << QKeyCombination(kCtrl | kKeypad, Qt::Key_Minus).toCombined();
        QTest::newRow("minus above the letters") << 0x40BD << "CTRL+minus"
                                                 << (Qt::CTRL | Qt::Key_Minus).toCombined();
        QTest::newRow("page down") << 0x4022 << "CTRL+Page_Down"
                                   << (Qt::CTRL | Qt::Key_PageDown).toCombined();
        QTest::newRow("space") << 0x4020 << "CTRL+space" << (Qt::CTRL | Qt::Key_Space).toCombined();
        QTest::newRow("grave") << 0x40C0 << "CTRL+grave" << (Qt::CTRL | Qt::Key_QuoteLeft).toCombined();
        QTest::newRow("F24") << 0x4087 << "CTRL+F24" << (Qt::CTRL | Qt::Key_F24).toCombined();
    }

    void desktopShortcutForms()
    {
        QFETCH(int, code);
        QFETCH(QString, trigger);
        QFETCH(int, qtKeys);
        QCOMPARE(HotKeyCode::shortcutTrigger(code), trigger);
        QCOMPARE(HotKeyCode::qtKeyCombination(code), std::optional<int>(qtKeys));
    }

    // Every key of the table comes back to its own code with each set of modifiers, and no
    // two codes share a key.
    void everyCodeRoundTrips()
    {
        // Walks 256 key bytes × 8 modifier sets (0, 0x2000 … 0xE000), 2048 codes in all. Codes
        // that toKey rejects are skipped, so the three checks apply only to decodable codes.
        for (int virtualKey = 0; virtualKey <= 0xFF; ++virtualKey) {
            for (int modifiers = 0; modifiers <= 0xE000; modifiers += 0x2000) {
                const int code = virtualKey | modifiers;
                const std::optional<Key> key = HotKeyCode::toKey(code);
                if (!key)
                    continue;
                // The hex code in the message names the failing entry.
                QVERIFY2(HotKeyCode::fromKey(key->key, key->modifiers) == code,
                         qPrintable(QString::number(code, 16)));
                QVERIFY(key->keysym != 0);
                QVERIFY(!HotKeyCode::displayText(code).isEmpty());
            }
        }
    }

    // What a hot-key editor receives from Qt for keys pressed with Shift, and keypad keys
    // with NumLock off.
    void keyFromEditor_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("code");

        // Qt reports Shift+Tab as Backtab. It must map back to Tab's byte 0x09 with Ctrl|Shift,
        // giving 0x6009.
        QTest::newRow("Shift+Tab is Backtab") << Qt::Key_Backtab << (kCtrl | kShift) << 0x6009;
        QTest::newRow("Shift+1 is !") << Qt::Key_Exclam << (kAlt | kShift) << 0xA031;
        QTest::newRow("Shift+8 is *") << Qt::Key_Asterisk << (kCtrl | kShift) << 0x6038;
        // With the keypad flag, Asterisk goes to 0x6A. Without it, as in the row above, it is
        // Shift+8 at 0x38.
        QTest::newRow("keypad * stays keypad") << Qt::Key_Asterisk << (kCtrl | kKeypad) << 0x406A;
        QTest::newRow("Shift+= is +") << Qt::Key_Plus << (kCtrl | kShift) << 0x60BB;
        QTest::newRow("Shift+; is :") << Qt::Key_Colon << (kCtrl | kShift) << 0x60BA;
        QTest::newRow("Shift+' is \"") << Qt::Key_QuoteDbl << (kCtrl | kShift) << 0x60DE;
        // Keypad Enter gives 0x0D, the code that decodes as Return. Keypad 7 without NumLock
        // arrives as Home and gives Home's 0x24.
        QTest::newRow("keypad Enter") << Qt::Key_Enter << (kCtrl | kKeypad) << 0x400D;
        QTest::newRow("keypad 7 without NumLock") << Qt::Key_Home << (kCtrl | kKeypad) << 0x4024;
    }

    void keyFromEditor()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, code);
        QCOMPARE(HotKeyCode::fromKey(key, modifiers), std::optional<int>(code));
    }

    // Keys and modifier sets that fromKey must refuse with nullopt.
    void keyWithoutCode_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

        QTest::newRow("volume key") << Qt::Key_VolumeUp << kCtrl;
        QTest::newRow("a modifier key itself") << Qt::Key_Control << kCtrl;
        // The code has no bit for Meta, so the whole combination is refused rather than stored
        // without it.
        QTest::newRow("Meta cannot be stored") << Qt::Key_A << (kCtrl | Qt::MetaModifier);
        QTest::newRow("F25 is beyond Windows") << Qt::Key_F25 << kCtrl;
    }

    void keyWithoutCode()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QCOMPARE(HotKeyCode::fromKey(key, modifiers), std::nullopt);
    }

    // config.ini may hold the code in decimal or as 0x-hex: both are the same key.
    void storedInEitherBase_data()
    {
        // Raw bytes written to the file, so SettingsFile's own number parsing is what gets tested.
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("decimal") << QByteArray("16498");
        QTest::newRow("hex") << QByteArray("0x4072");
        QTest::newRow("hex, capital X and digits") << QByteArray("0X4072");
    }

    void storedInEitherBase()
    {
        QFETCH(QByteArray, stored);
        QTemporaryDir dir;
        QFile ini(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The test relies on SettingKeys::kHideHotKey naming YinCang in group HotKey.
        ini.write("[HotKey]\nYinCang=" + stored + "\n");
        ini.close();

        const SettingsFile settings(ini.fileName());
        const int code = settings.readNumber(SettingKeys::kHideHotKey);
        // All three spellings must read as 16498.
        QCOMPARE(code, HotKeyCode::kDefaultHide);
        QCOMPARE(HotKeyCode::displayText(code), QStringLiteral("Ctrl+F3"));
    }
};

// Runs without a GUI application object; the GUI-free entry point suffices because nothing here
// needs a display.
QTEST_GUILESS_MAIN(TestHotKeyCode)
#include "tst_hot_key_code.moc"
