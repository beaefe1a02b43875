/*
 * Chooses how the two global hot keys are registered and turns presses into pressed(). In a
 * Wayland session with a connected bus, the portal is asked first, then kglobalaccel, each
 * answering asynchronously. Otherwise X key grabs on the application's own X connection are used,
 * or nothing at all. Until a way is chosen the backend is Undecided, and registerKeys() only
 * stores the codes; applyWantedKeys() replays them once the way is known. X11Grabs grabs each
 * chord on every root window in every lock state, and the native event filter matches key presses
 * against those grabs.
 */
#include "global_hot_keys.h"

#include "hot_key_code.h"
#include "kglobalaccel_hot_keys.h"
#include "portal_hot_keys.h"
#include "session_platform.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// xcb replies and the keycode lists of xcb_key_symbols_get_keycode are malloc'd, so they are
// released with free().
struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

// X keysyms of Num_Lock, Alt_L and Alt_R.
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltLeft = 0xffe9;
constexpr xcb_keysym_t kAltRight = 0xffea;
// The low eight bits of a key event's state: Shift, Lock, Control and Mod1 to Mod5. Mouse-button
// bits above them are dropped.
constexpr quint16 kCoreModifiers = 0xff;

// Every keycode that produces the keysym, possibly none. xcb returns null or a list ended by
// XCB_NO_SYMBOL.
QList<xcb_keycode_t> keycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym)
{
    QList<xcb_keycode_t> keycodes;
    const XcbPointer<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* keycode = found.get(); keycode && *keycode != XCB_NO_SYMBOL;
         ++keycode)
        keycodes << *keycode;
    return keycodes;
}

// The modifier bit that one of the keysyms' keys sets on this keyboard, 0 when none does.
quint16 modifierMaskOf(xcb_connection_t* connection, xcb_key_symbols_t* symbols,
                       std::initializer_list<xcb_keysym_t> keysyms)
{
    // The mapping holds eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // entries each. The first row that holds one of the keycodes wins: if Alt_L's keycode sits in
    // row 3, the result is 1 << 3 = 8, Mod1.
    const XcbPointer<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    // Without a reply both masks are 0: Alt chords then fail as NotOnKeyboard, and no NumLock
    // variants are grabbed.
    if (!mapping)
        return 0;
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (const xcb_keysym_t keysym : keysyms) {
        for (const xcb_keycode_t keycode : keycodesOf(symbols, keysym)) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    if (mapped[modifier * perModifier + i] == keycode)
                        return quint16(1 << modifier);
                }
            }
        }
    }
    return 0;
}

// A round trip: once it returns, the server has carried out every request sent before.
void sync(xcb_connection_t* connection)
{
    // GetInputFocus is sent only for its reply, which is freed at once.
    XcbPointer<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

// The grabs on one X connection, the application's own.
class GlobalHotKeys::X11Grabs
{
public:
    // One root per screen; every chord is grabbed on each of them.
    explicit X11Grabs(xcb_connection_t* connection) : m_connection(connection)
    {
        for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screens.rem;
             xcb_screen_next(&screens))
            m_roots << screens.data->root;
    }

    ~X11Grabs()
    {
        // The connection belongs to the application and is gone after it.
        if (qGuiApp)
            releaseAll();
    }

    void registerKeys(int hideOrCallUp, int speakTime)
    {
        // The old grabs go first, so a chord dropped from the settings is free again. The problems
        // stay Unknown if the connection is broken or the key symbols cannot be read.
        releaseAll();
        m_problems = {Problem::Unknown, Problem::Unknown};
        if (xcb_connection_has_error(m_connection))
            return;
        // Read afresh each time: the keyboard layout may have changed since.
        const KeySymbols symbols(xcb_key_symbols_alloc(m_connection));
        if (!symbols)
            return;
        m_altMask = modifierMaskOf(m_connection, symbols.get(), {kAltLeft, kAltRight});
        m_numLockMask = modifierMaskOf(m_connection, symbols.get(), {kNumLock});

        // The hide/show key is grabbed first, so it keeps a chord the two keys share.
        m_grabs[0] = grab(symbols.get(), hideOrCallUp, m_problems[0]);
        // One chord cannot serve two keys: as under Windows, the second registration fails.
        if (!HotKeyCode::toKey(speakTime) ||
            HotKeyCode::toKey(speakTime) != HotKeyCode::toKey(hideOrCallUp))
            m_grabs[1] = grab(symbols.get(), speakTime, m_problems[1]);
        else
            m_problems[1] = Problem::SameAsOther;
    }

    // Registered means at least one grab was granted.
    bool isRegistered(Id id) const { return !m_grabs[slotOf(id)].isEmpty(); }
    Problem problem(Id id) const { return m_problems[slotOf(id)]; }

    // Lock bits are removed from the press and from each grab alike. With NumLock on Mod2 (0x10),
    // a press with state 0x14 becomes 0x04 and matches a grab made with 0x14, which is Control
    // plus NumLock. The root is compared because the same keycode is grabbed on every screen.
    std::optional<Id> match(const xcb_key_press_event_t& press) const
    {
        const quint16 locks = XCB_MOD_MASK_LOCK | m_numLockMask;
        const quint16 modifiers = press.state & kCoreModifiers & ~locks;
        for (const Id id : {Id::HideOrCallUp, Id::SpeakTime}) {
            for (const Grab& grab : m_grabs[slotOf(id)]) {
                if (grab.keycode == press.detail && grab.root == press.root &&
                    (grab.modifiers & ~locks) == modifiers)
                    return id;
            }
        }
        return std::nullopt;
    }

private:
    struct Grab
    {
        xcb_window_t root;
        xcb_keycode_t keycode;
        quint16 modifiers;
    };

    // Index into m_grabs and m_problems.
    static int slotOf(Id id) { return id == Id::HideOrCallUp ? 0 : 1; }

    // The problem narrows step by step: NoKey for a code that is not a hot key, then
    // NotOnKeyboard. It becomes None only once a grab is granted, so a keysym with no keycode ends
    // as NotOnKeyboard with an empty list.
    QList<Grab> grab(xcb_key_symbols_t* symbols, int code, Problem& problem)
    {
        const std::optional<HotKeyCode::Key> key = HotKeyCode::toKey(code);
        problem = Problem::NoKey;
        if (!key)
            return {};
        problem = Problem::NotOnKeyboard;
        quint16 modifiers = 0;
        if (key->modifiers & Qt::ShiftModifier)
            modifiers |= XCB_MOD_MASK_SHIFT;
        if (key->modifiers & Qt::ControlModifier)
            modifiers |= XCB_MOD_MASK_CONTROL;
        if (key->modifiers & Qt::AltModifier) {
            // Grabbing without it would take the chord without Alt.
            if (!m_altMask)
                return {};
            modifiers |= m_altMask;
        }

        // A grab names the modifiers exactly: NumLock and CapsLock each need one of their own.
        QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
        // Four variants when NumLock has a modifier bit, two without one.
        if (m_numLockMask)
            variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);

        QList<Grab> wanted;
        // All grabs are sent first and checked afterwards, so the server is not waited on between
        // requests. Two keycodes on one root with four variants make eight grabs; wanted[i] pairs
        // with cookies[i].
        QList<xcb_void_cookie_t> cookies;
        for (const xcb_keycode_t keycode : keycodesOf(symbols, key->keysym)) {
            for (const xcb_window_t root : m_roots) {
                for (const quint16 variant : variants) {
                    const Grab one{root, keycode, quint16(modifiers | variant)};
                    wanted << one;
                    cookies << xcb_grab_key_checked(m_connection, false, root, one.modifiers,
                                                    keycode, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC);
                }
            }
        }

        // BadAccess: another program holds the chord. The key is then unavailable as a
        // whole, rather than working in some lock states only.
        QList<Grab> granted;
        bool refused = false;
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            const XcbPointer<xcb_generic_error_t> error(
                xcb_request_check(m_connection, cookies[i]));
            if (error)
                refused = true;
            else
                granted << wanted[i];
        }
        if (refused) {
            // Grabs already granted are undone, so no lock state keeps a partial hold on the
            // chord.
            release(granted);
            problem = Problem::HeldElsewhere;
            return {};
        }
        if (!granted.isEmpty())
            problem = Problem::None;
        return granted;
    }

    void release(const QList<Grab>& grabs)
    {
        for (const Grab& grab : grabs)
            xcb_ungrab_key(m_connection, grab.keycode, grab.root, grab.modifiers);
        // Carried out before this returns, so that another program can take the chord at once.
        sync(m_connection);
    }

    // On a broken connection the ungrabs are skipped, but the lists are still cleared.
    void releaseAll()
    {
        for (QList<Grab>& grabs : m_grabs) {
            if (!grabs.isEmpty() && !xcb_connection_has_error(m_connection))
                release(grabs);
            grabs.clear();
        }
    }

    xcb_connection_t* m_connection;
    QList<xcb_window_t> m_roots;
    // Modifier bits of this keyboard; NumLock is usually Mod2 and Alt Mod1, but not always.
    quint16 m_altMask = 0;
    quint16 m_numLockMask = 0;
    // Indexed by slotOf(); empty when that key is not registered.
    std::array<QList<Grab>, 2> m_grabs;
    // Unknown until the first registerKeys().
    std::array<Problem, 2> m_problems{Problem::Unknown, Problem::Unknown};
};

// A Qt platform name such as "wayland-egl" also counts as Wayland.
GlobalHotKeys::GlobalHotKeys(QObject* parent)
    : GlobalHotKeys(SessionPlatform::isWaylandSession(QProcessEnvironment::systemEnvironment()) ||
                        QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
                    QDBusConnection::sessionBus(), parent)
{
}

// Without a connected bus, the desktop services cannot be asked: the choice between X11 and None
// is made at once.
GlobalHotKeys::GlobalHotKeys(bool waylandSession, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_waylandSession(waylandSession), m_bus(bus)
{
    // Under XWayland, X grabs see no key typed into a Wayland window: the desktop's own
    // service comes first.
    if (m_waylandSession && m_bus.isConnected())
        probePortal();
    else
        useX11OrNone();
}

// Defined here, where X11Grabs is complete, as the unique_ptr needs.
GlobalHotKeys::~GlobalHotKeys() = default;

// `this` is the context, so the answer is dropped if this object is destroyed first.
void GlobalHotKeys::probePortal()
{
    PortalHotKeys::probe(m_bus, this, [this](bool available) {
        if (available)
            useDesktopBackend(Backend::Portal, std::make_unique<PortalHotKeys>(m_bus));
        else
            probeKGlobalAccel();
    });
}

void GlobalHotKeys::probeKGlobalAccel()
{
    KGlobalAccelHotKeys::probe(m_bus, this, [this](bool available) {
        if (available)
            useDesktopBackend(Backend::KGlobalAccel, std::make_unique<KGlobalAccelHotKeys>(m_bus));
        else
            useX11OrNone();
    });
}

// HotKeyBackend's keys are mapped to Id, and registrationAnswered() comes from the desktop backend
// itself.
void GlobalHotKeys::useDesktopBackend(Backend backend, std::unique_ptr<HotKeyBackend> desktop)
{
    m_desktop = std::move(desktop);
    m_backend = backend;
    connect(m_desktop.get(), &HotKeyBackend::pressed, this, [this](HotKeyBackend::Key key) {
        emit pressed(key == HotKeyBackend::HideOrCallUp ? Id::HideOrCallUp : Id::SpeakTime);
    });
    connect(m_desktop.get(), &HotKeyBackend::registrationAnswered, this,
            &GlobalHotKeys::registrationAnswered);
    applyWantedKeys();
}

void GlobalHotKeys::useX11OrNone()
{
    // The X11 interface is null when Qt does not run on xcb, for example on Wayland or offscreen.
    // The event filter is installed only with X grabs.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection() && !xcb_connection_has_error(x11->connection())) {
        m_x11 = std::make_unique<X11Grabs>(x11->connection());
        qGuiApp->installNativeEventFilter(this);
        m_backend = Backend::X11;
    } else {
        m_backend = Backend::None;
    }
    applyWantedKeys();
}

// With no keys asked for yet, only None announces an answer, since it has nothing to register.
void GlobalHotKeys::applyWantedKeys()
{
    if (m_keysWanted)
        registerKeys(m_hideOrCallUp, m_speakTime);
    else if (m_backend == Backend::None)
        emit registrationAnswered();
}

void GlobalHotKeys::registerKeys(int hideOrCallUp, int speakTime)
{
    // Stored first, so that an Undecided backend can replay them later.
    m_keysWanted = true;
    m_hideOrCallUp = hideOrCallUp;
    m_speakTime = speakTime;
    switch (m_backend) {
    case Backend::Undecided:
        return; // asked once the way is known
    case Backend::None:
        break;
    case Backend::X11:
        m_x11->registerKeys(hideOrCallUp, speakTime);
        break;
    case Backend::Portal:
    case Backend::KGlobalAccel:
        m_desktop->registerKeys(hideOrCallUp, speakTime);
        return; // answered by the desktop
    }
    // X11 and None answer before this call returns.
    emit registrationAnswered();
}

bool GlobalHotKeys::isRegistered(Id id) const
{
    // The X grabs keep their own record; a desktop backend is asked through HotKeyBackend's keys.
    if (m_x11)
        return m_x11->isRegistered(id);
    if (m_desktop)
        return m_desktop->isRegistered(id == Id::HideOrCallUp ? HotKeyBackend::HideOrCallUp
                                                              : HotKeyBackend::SpeakTime);
    return false;
}

// Checked in order: registered, the X grabs' own reason, a code that is not a hot key, then the
// state of the backend. With a desktop service, a speak-time chord equal to the hide/show chord is
// reported as SameAsOther, and any other refusal as NotGiven.
GlobalHotKeys::Problem GlobalHotKeys::problem(Id id) const
{
    if (isRegistered(id))
        return Problem::None;
    if (m_x11)
        return m_x11->problem(id);
    const int code = id == Id::HideOrCallUp ? m_hideOrCallUp : m_speakTime;
    if (m_keysWanted && !HotKeyCode::toKey(code))
        return Problem::NoKey;
    switch (m_backend) {
    case Backend::Undecided:
        return Problem::Pending;
    case Backend::None:
        return Problem::Unavailable;
    case Backend::X11:
        break;
    case Backend::Portal:
    case Backend::KGlobalAccel:
        if (id == Id::SpeakTime &&
            HotKeyCode::toKey(m_speakTime) == HotKeyCode::toKey(m_hideOrCallUp))
            return Problem::SameAsOther;
        return Problem::NotGiven;
    }
    return Problem::Unknown;
}

// None and Unknown give the empty string.
QString GlobalHotKeys::problemText(Problem problem)
{
    switch (problem) {
    case Problem::None:
    case Problem::Unknown:
        break;
    case Problem::NoKey:
        return QStringLiteral("未设置");
    case Problem::SameAsOther:
        return QStringLiteral("与上键相同");
    case Problem::NotOnKeyboard:
        return QStringLiteral("无此按键");
    case Problem::HeldElsewhere:
        return QStringLiteral("已被占用");
    case Problem::NotGiven:
        return QStringLiteral("桌面未分配");
    case Problem::Unavailable:
        return QStringLiteral("桌面不支持");
    case Problem::Pending:
        return QStringLiteral("等待桌面");
    }
    return {};
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Only xcb events are looked at, and only while X grabs are in use.
    if (!m_x11 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent with SendEvent; it is masked off so that those count as key
    // presses too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const std::optional<Id> id =
        m_x11->match(*reinterpret_cast<const xcb_key_press_event_t*>(event));
    if (!id)
        return false;
    // Not from inside Qt's own event handling: the handler may open a modal dialog.
    QMetaObject::invokeMethod(
        this, [this, id = *id] { emit pressed(id); }, Qt::QueuedConnection);
    // Returning true consumes the press, so Qt does not deliver the chord to any window.
    return true;
}
