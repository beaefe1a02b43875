/*
 * Converts hot keys between an int code, whose low byte is a Windows virtual-key code combined
 * with the kShift, kCtrl and kAlt bits, and Qt keys, display names, shortcut-trigger text and
 * keysyms. rowOf is the single lookup behind every conversion: it computes the rows for digits,
 * letters, keypad digits and F1–F24, and finds the rest in kNamedKeys. toKey and fromKey convert
 * between a code and a Qt key with modifiers; fromKey searches rowOf over codes 1 to 255 and falls
 * back to kAliases. displayText, shortcutTrigger and qtKeyCombination check the code with toKey
 * first and give an empty result for any code it rejects.
 */
#include "hot_key_code.h"

#include <QKeyCombination>

namespace HotKeyCode {

namespace {

// One key: its virtual-key code, its Qt key, whether it lies on the keypad, and its keysym. name
// is null in the computed rows, where keyName builds it.
struct Row
{
    int virtualKey;
    Qt::Key key;
    bool keypad;
    quint32 keysym;
    const char* name;
    // The keysym's name in xkbcommon, which the desktops' shortcut triggers use.
    const char* keysymName;
};

// The keys a hot key may use, by Windows virtual-key code. Punctuation is the OEM code of the
// US layout, which is what the Windows hot-key control stored for it.
constexpr Row kNamedKeys[] = {
    {0x08, Qt::Key_Backspace, false, 0xff08, "Backspace", "BackSpace"},
    {0x09, Qt::Key_Tab, false, 0xff09, "Tab", "Tab"},
    {0x0D, Qt::Key_Return, false, 0xff0d, "Enter", "Return"},
    {0x13, Qt::Key_Pause, false, 0xff13, "Pause", "Pause"},
    {0x1B, Qt::Key_Escape, false, 0xff1b, "Esc", "Escape"},
    {0x20, Qt::Key_Space, false, 0x0020, "Space", "space"},
    {0x21, Qt::Key_PageUp, false, 0xff55, "Page Up", "Page_Up"},
    {0x22, Qt::Key_PageDown, false, 0xff56, "Page Down", "Page_Down"},
    {0x23, Qt::Key_End, false, 0xff57, "End", "End"},
    {0x24, Qt::Key_Home, false, 0xff50, "Home", "Home"},
    {0x25, Qt::Key_Left, false, 0xff51, "Left", "Left"},
    {0x26, Qt::Key_Up, false, 0xff52, "Up", "Up"},
    {0x27, Qt::Key_Right, false, 0xff53, "Right", "Right"},
    {0x28, Qt::Key_Down, false, 0xff54, "Down", "Down"},
    {0x2C, Qt::Key_Print, false, 0xff61, "Print Screen", "Print"},
    {0x2D, Qt::Key_Insert, false, 0xff63, "Insert", "Insert"},
    {0x2E, Qt::Key_Delete, false, 0xffff, "Delete", "Delete"},
    {0x5D, Qt::Key_Menu, false, 0xff67, "Menu", "Menu"},
    {0x6A, Qt::Key_Asterisk, true, 0xffaa, "Num *", "KP_Multiply"},
    {0x6B, Qt::Key_Plus, true, 0xffab, "Num +", "KP_Add"},
    {0x6D, Qt::Key_Minus, true, 0xffad, "Num -", "KP_Subtract"},
    {0x6E, Qt::Key_Period, true, 0xffae, "Num .", "KP_Decimal"},
    {0x6F, Qt::Key_Slash, true, 0xffaf, "Num /", "KP_Divide"},
    {0x91, Qt::Key_ScrollLock, false, 0xff14, "Scroll Lock", "Scroll_Lock"},
    {0xBA, Qt::Key_Semicolon, false, 0x003b, ";", "semicolon"},
    {0xBB, Qt::Key_Equal, false, 0x003d, "=", "equal"},
    {0xBC, Qt::Key_Comma, false, 0x002c, ",", "comma"},
    {0xBD, Qt::Key_Minus, false, 0x002d, "-", "minus"},
    {0xBE, Qt::Key_Period, false, 0x002e, ".", "period"},
    {0xBF, Qt::Key_Slash, false, 0x002f, "/", "slash"},
    {0xC0, Qt::Key_QuoteLeft, false, 0x0060, "`", "grave"},
    {0xDB, Qt::Key_BracketLeft, false, 0x005b, "[", "bracketleft"},
    {0xDC, Qt::Key_Backslash, false, 0x005c, "\\", "backslash"},
    {0xDD, Qt::Key_BracketRight, false, 0x005d, "]", "bracketright"},
    {0xDE, Qt::Key_Apostrophe, false, 0x0027, "'", "apostrophe"},
};

// What Qt reports for a key with Shift held, or for the keypad's own Enter, mapped to the
// virtual key that produces it on a US keyboard.
struct Alias
{
    Qt::Key key;
    int virtualKey;
};

// Keys such as Key_Asterisk also appear in kNamedKeys as keypad keys; fromKey reaches these only
// when no row matched, so a main-keyboard * becomes 0x38, the 8 key, and + becomes 0xBB.
constexpr Alias kAliases[] = {
    {Qt::Key_Backtab, 0x09},     {Qt::Key_Enter, 0x0D},      {Qt::Key_SysReq, 0x2C},
    {Qt::Key_ParenRight, 0x30},  {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},  {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},   {Qt::Key_Colon, 0xBA},      {Qt::Key_Plus, 0xBB},
    {Qt::Key_Less, 0xBC},        {Qt::Key_Underscore, 0xBD}, {Qt::Key_Greater, 0xBE},
    {Qt::Key_Question, 0xBF},    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Bar, 0xDC},         {Qt::Key_BraceRight, 0xDD}, {Qt::Key_QuoteDbl, 0xDE},
};

// Letters, digits, keypad digits and function keys run in blocks; the rest is listed.
std::optional<Row> rowOf(int virtualKey)
{
    // Example: 0x35 gives Key_5 and keysym 0x35.
    if (virtualKey >= 0x30 && virtualKey <= 0x39) {
        const int digit = virtualKey - 0x30;
        return Row{virtualKey, Qt::Key(Qt::Key_0 + digit), false, quint32(0x30 + digit), nullptr,
                   nullptr};
    }
    // Example: 0x41 gives Key_A and keysym 0x61, the lower-case a.
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) {
        const int letter = virtualKey - 0x41;
        // The lower-case keysym: what the key gives without Shift.
        return Row{virtualKey, Qt::Key(Qt::Key_A + letter), false, quint32(0x61 + letter), nullptr,
                   nullptr};
    }
    // Example: 0x63 gives Key_3 on the keypad and keysym 0xffb3.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) {
        const int digit = virtualKey - 0x60;
        return Row{virtualKey, Qt::Key(Qt::Key_0 + digit), true, quint32(0xffb0 + digit), nullptr,
                   nullptr};
    }
    // 0x70 to 0x87 are F1 to F24, with keysyms 0xffbe to 0xffd5.
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        const int number = virtualKey - 0x70;
        return Row{virtualKey, Qt::Key(Qt::Key_F1 + number), false, quint32(0xffbe + number),
                   nullptr, nullptr};
    }
    for (const Row& row : kNamedKeys) {
        if (row.virtualKey == virtualKey)
            return row;
    }
    return std::nullopt;
}

// For computed rows: "Num 3", "F12", or the Qt key as a character, which is the upper-case letter
// or the digit.
QString keyName(const Row& row)
{
    if (row.name)
        return QString::fromLatin1(row.name);
    if (row.keypad)
        return QStringLiteral("Num %1").arg(row.virtualKey - 0x60);
    if (row.key >= Qt::Key_F1 && row.key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(row.key - Qt::Key_F1 + 1);
    return QString(QChar(row.key));
}

// For computed rows: "KP_3", "F12", or the keysym as a character, so letters come out lower-case.
QString keysymName(const Row& row)
{
    if (row.keysymName)
        return QString::fromLatin1(row.keysymName);
    if (row.keypad)
        return QStringLiteral("KP_%1").arg(row.virtualKey - 0x60);
    if (row.key >= Qt::Key_F1 && row.key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(row.key - Qt::Key_F1 + 1);
    // Digits and letters are named by what the key gives without Shift.
    return QString(QChar(row.keysym));
}

// The lowest matching code wins. Example: Key_Minus gives 0xBD off the keypad and 0x6D on it.
std::optional<int> virtualKeyOf(Qt::Key key, bool keypad)
{
    // Every code a key may have, so that a new row needs no change here.
    for (int virtualKey = 1; virtualKey <= 0xFF; ++virtualKey) {
        const std::optional<Row> row = rowOf(virtualKey);
        if (row && row->key == key && row->keypad == keypad)
            return virtualKey;
    }
    return std::nullopt;
}

constexpr int kModifierBits = kShift | kCtrl | kAlt;

} // namespace

std::optional<Key> toKey(int code)
{
    // Rejects negative codes and any bit other than the three modifiers and the low byte.
    if (code < 0 || (code & ~(kModifierBits | 0xFF)) != 0)
        return std::nullopt;
    const std::optional<Row> row = rowOf(code & 0xFF);
    if (!row)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    if (code & kShift)
        modifiers |= Qt::ShiftModifier;
    if (code & kCtrl)
        modifiers |= Qt::ControlModifier;
    if (code & kAlt)
        modifiers |= Qt::AltModifier;
    // Keypad rows carry KeypadModifier, which lets Qt tell Num 5 apart from 5.
    if (row->keypad)
        modifiers |= Qt::KeypadModifier;
    return Key{row->key, modifiers, row->keysym};
}

std::optional<int> fromKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    constexpr Qt::KeyboardModifiers kStorable =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier;
    // A code cannot hold Meta or any other modifier, so such a combination is refused.
    if (modifiers & ~kStorable)
        return std::nullopt;

    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    std::optional<int> virtualKey = virtualKeyOf(key, keypad);
    // The keypad's navigation keys (NumLock off) are the navigation keys to Windows.
    if (!virtualKey && keypad)
        virtualKey = virtualKeyOf(key, false);
    // Example: Ctrl+Shift+! arrives as Key_Exclam, matches no row and takes the alias 0x31, giving
    // the code of Ctrl+Shift+1.
    if (!virtualKey) {
        for (const Alias& alias : kAliases) {
            if (alias.key == key)
                virtualKey = alias.virtualKey;
        }
    }
    if (!virtualKey)
        return std::nullopt;

    // The keypad is not stored as a bit: the virtual key already tells keypad keys from the
    // others, and toKey restores the modifier from the row.
    int code = *virtualKey;
    if (modifiers & Qt::ShiftModifier)
        code |= kShift;
    if (modifiers & Qt::ControlModifier)
        code |= kCtrl;
    if (modifiers & Qt::AltModifier)
        code |= kAlt;
    return code;
}

QString displayText(int code)
{
    if (!toKey(code))
        return QString();
    QString text;
    // The order is Ctrl, Shift, Alt; the key is named by keyName, and the toKey check above
    // guarantees the row exists.
    if (code & kCtrl)
        text += QStringLiteral("Ctrl+");
    if (code & kShift)
        text += QStringLiteral("Shift+");
    if (code & kAlt)
        text += QStringLiteral("Alt+");
    return text + keyName(*rowOf(code & 0xFF));
}

QString shortcutTrigger(int code)
{
    if (!toKey(code))
        return QString();
    QString text;
    // The order here is CTRL, ALT, SHIFT, with xkbcommon keysym names. Example: 0x6B with kCtrl
    // and kAlt gives "CTRL+ALT+KP_Add".
    if (code & kCtrl)
        text += QStringLiteral("CTRL+");
    if (code & kAlt)
        text += QStringLiteral("ALT+");
    if (code & kShift)
        text += QStringLiteral("SHIFT+");
    return text + keysymName(*rowOf(code & 0xFF));
}

std::optional<int> qtKeyCombination(int code)
{
    const std::optional<Key> key = toKey(code);
    if (!key)
        return std::nullopt;
    // Includes KeypadModifier for keypad rows, as toKey sets it.
    return QKeyCombination(key->modifiers, key->key).toCombined();
}

} // namespace HotKeyCode
