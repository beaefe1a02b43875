#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>

#include <memory>

class HotKeyBackend;

// The agent's two system-wide hot keys, through what the desktop offers. In a Wayland session
// the desktop portal's GlobalShortcuts, else KDE's kglobalaccel, else (on XWayland) key grabs
// on the X root window; elsewhere the X grabs alone. A key that another program holds is simply
// unavailable. With none of them (Wayland without either service, offscreen) nothing is
// registered and nothing is ever emitted.
class GlobalHotKeys : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class Id
    {
        HideOrCallUp = 1,
        SpeakTime = 2,
    };
    Q_ENUM(Id)

    // Why a key is not registered.
    enum class Problem
    {
        None,          // registered
        NoKey,         // the code is no hot key
        SameAsOther,   // the chord of the hide/show key, which has it
        NotOnKeyboard, // this keyboard has no such key, or no Alt
        HeldElsewhere, // another program, often the desktop itself, holds the chord
        NotGiven,      // the desktop's shortcut service did not give it
        Unavailable,   // this desktop offers no global hot keys
        Pending,       // the desktop is still being asked
        Unknown,
    };
    Q_ENUM(Problem)

    enum class Backend
    {
        Undecided, // the desktop's services are being asked
        None,
        X11,
        Portal,
        KGlobalAccel,
    };
    Q_ENUM(Backend)

    // Whether this is a Wayland session is read from the environment and the Qt platform.
    explicit GlobalHotKeys(QObject* parent = nullptr);
    GlobalHotKeys(bool waylandSession, const QDBusConnection& bus, QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Registers the two stored codes (HotKeyCode), giving up the earlier keys first. The
    // desktop's services answer later: registrationAnswered() then.
    void registerKeys(int hideOrCallUp, int speakTime);
    // Whether the key is registered by the last answer: false while undecided, without a way
    // to register, for a code that is not a hot key, a key this keyboard does not have, or a
    // chord another program holds.
    bool isRegistered(Id id) const;
    // Why not, by the last answer; Problem::None when it is registered.
    Problem problem(Id id) const;
    // What the settings page says beside the key, in a few characters; empty for None and
    // Unknown.
    static QString problemText(Problem problem);

    Backend backend() const { return m_backend; }
    // A Wayland session whose desktop offers no global hot keys at all.
    bool unavailableOnThisDesktop() const { return m_waylandSession && m_backend == Backend::None; }

signals:
    void pressed(GlobalHotKeys::Id id);
    // The keys asked for last are registered or refused; also once a way to register was
    // found, or none.
    void registrationAnswered();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void probePortal();
    void probeKGlobalAccel();
    void useDesktopBackend(Backend backend, std::unique_ptr<HotKeyBackend> desktop);
    // X grabs where the application runs on X11, nothing otherwise.
    void useX11OrNone();
    void applyWantedKeys();

    class X11Grabs;
    bool m_waylandSession;
    QDBusConnection m_bus;
    Backend m_backend = Backend::Undecided;
    std::unique_ptr<X11Grabs> m_x11;
    std::unique_ptr<HotKeyBackend> m_desktop;
    // The codes last asked for, registered once the way to register is known.
    bool m_keysWanted = false;
    int m_hideOrCallUp = 0;
    int m_speakTime = 0;
};
