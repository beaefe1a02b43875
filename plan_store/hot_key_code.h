#pragma once

#include <QString>
#include <Qt>

#include <optional>

// A stored hot key (config.ini, section HotKey): a Windows virtual-key code in the low byte plus
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt, as the Windows version of the program wrote it. One
// table translates it for the settings page and for the agent's key grabs.
namespace HotKeyCode {

inline constexpr int kShift = 0x2000;
inline constexpr int kCtrl = 0x4000;
inline constexpr int kAlt = 0x8000;

// The defaults: Ctrl+F3 hides or calls up the program, Ctrl+F5 speaks the time.
inline constexpr int kDefaultHide = 0x4072;
inline constexpr int kDefaultSpeak = 0x4074;

// A key as Qt reports it. Keys of the numeric keypad carry Qt::KeypadModifier, as in
// QKeyEvent, so that keypad 1 and the 1 above the letters stay apart.
struct Key
{
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    // The key's unshifted keysym, for grabbing it (X11 and xkbcommon share these numbers).
    quint32 keysym = 0;

    bool operator==(const Key& other) const
    {
        return key == other.key && modifiers == other.modifiers && keysym == other.keysym;
    }
};

// Nothing for a value that is not a hot key: an unknown virtual-key code, no key at all,
// bits beside the three modifiers, or a number outside 16 bits.
std::optional<Key> toKey(int code);

// The code of a key typed into a hot-key editor. Qt names some keys after what Shift makes of
// them (Shift+1 arrives as Key_Exclam, Shift+Tab as Key_Backtab); they give the code of the key
// itself. Nothing for a key without a virtual-key code or a modifier the code cannot hold
// (Meta).
std::optional<int> fromKey(Qt::Key key, Qt::KeyboardModifiers modifiers);

// "Ctrl+F3", "Ctrl+Shift+Alt+A", "Ctrl+Num 1": the modifiers in the order of the Windows
// hot-key control, then the key as printed on the keyboard. Empty for a value that is not a
// hot key.
QString displayText(int code);

// The key as desktops take a global shortcut (the XDG shortcuts syntax: "CTRL+F3",
// "CTRL+ALT+SHIFT+KP_1", modifiers then the xkbcommon keysym name). Empty for a value that is
// not a hot key.
QString shortcutTrigger(int code);

// The key as one int of Qt (Qt::CTRL | Qt::Key_F3), as KDE's global shortcut service takes it.
std::optional<int> qtKeyCombination(int code);

} // namespace HotKeyCode
