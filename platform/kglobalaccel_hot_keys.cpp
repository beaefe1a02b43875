/*
 * Gives the two hot keys through KDE's kglobalaccel service over D-Bus. registerKeys() bumps a
 * generation, stores the codes through takeCodes() and, for each key, sends a doRegister and then
 * a setShortcut; the setShortcut answer arrives later and updates m_granted.
 * registrationAnswered() is emitted once both answers of the current generation are in. Presses
 * arrive as the component's globalShortcutPressed signal and become pressed() only for granted
 * keys. The destructor marks both actions inactive without waiting for replies.
 */
#include "kglobalaccel_hot_keys.h"

#include "hot_key_code.h"

#include "dbus_call.h"

#include <QDBusPendingReply>

namespace {
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
// SetPresent: the action exists while we run; NoAutoloading: the key chosen on our settings
// page, not one the service remembers from before.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;
} // namespace

KGlobalAccelHotKeys::KGlobalAccelHotKeys(const QDBusConnection& bus, QObject* parent)
    : HotKeyBackend(parent), m_bus(bus)
{
    // The signal comes from the component's own object path, so presses are heard from
    // construction on, before any key is registered.
    m_bus.connect(kService, QStringLiteral("/component/") + kComponent, kComponentInterface,
                  QStringLiteral("globalShortcutPressed"), this,
                  SLOT(shortcutPressed(QString,QString,qlonglong)));
}

KGlobalAccelHotKeys::~KGlobalAccelHotKeys()
{
    // The keys stay the user's, shown as belonging to a program that is not running.
    for (const Key key : {HideOrCallUp, SpeakTime}) {
        // Sent without waiting for a reply, since the object is going away.
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("setInactive"));
        call << actionId(key);
        m_bus.send(call);
    }
}

void KGlobalAccelHotKeys::probe(const QDBusConnection& bus, QObject* context,
                                const std::function<void(bool)>& done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    // The interface name is searched for in quotes within the introspection XML, so an interface
    // whose name merely begins with it does not count.
    DBusCall::send(bus, call, context, [done](const QDBusMessage& answer) {
        const QDBusPendingReply<QString> reply = answer;
        done(reply.isValid() &&
             reply.value().contains(QStringLiteral("\"") + kInterface + QStringLiteral("\"")));
    });
}

QStringList KGlobalAccelHotKeys::actionId(Key key)
{
    return {kComponent, actionName(key), QStringLiteral("悦时电脑闹钟"), description(key)};
}

void KGlobalAccelHotKeys::registerKeys(int hideOrCallUp, int speakTime)
{
    const int generation = ++m_generation;
    takeCodes(hideOrCallUp, speakTime);
    // Both setKey answers count down from here, and the second emits registrationAnswered();
    // answers of an older generation return before counting.
    m_waiting = 2;
    setKey(HideOrCallUp, hideOrCallUp, generation);
    // One chord cannot serve two keys: the second gets none.
    setKey(SpeakTime,
           HotKeyCode::toKey(speakTime) == HotKeyCode::toKey(hideOrCallUp) ? 0 : speakTime,
           generation);
}

void KGlobalAccelHotKeys::setKey(Key key, int code, int generation)
{
    QDBusMessage doRegister = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("doRegister"));
    // Sent first on the same connection, so the service knows the action before setShortcut names
    // it; its own reply is not awaited.
    doRegister << actionId(key);
    m_bus.send(doRegister);

    // No key at all gives up the one set before.
    const std::optional<int> wanted = HotKeyCode::qtKeyCombination(code);
    QList<int> keys;
    if (wanted)
        keys << *wanted;
    QDBusMessage setShortcut = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                              QStringLiteral("setShortcut"));
    setShortcut << actionId(key) << QVariant::fromValue(keys) << (kSetPresent | kNoAutoloading);
    DBusCall::send(m_bus, setShortcut, this,
                   [this, key, wanted, generation](const QDBusMessage& answer) {
                       if (generation != m_generation)
                           return; // asked again since
                       const QDBusPendingReply<QList<int>> reply = answer;
                       // The service gives back no key when another program holds it.
                       if (wanted && reply.isValid() && reply.value().contains(*wanted))
                           m_granted << key;
                       else
                           m_granted.remove(key);
                       // Stale answers returned above, so only the current generation's two
                       // answers reach zero, even when registerKeys() is called again before they
                       // come.
                       if (--m_waiting == 0)
                           emit registrationAnswered();
                   });
}

void KGlobalAccelHotKeys::shortcutPressed(const QString& component, const QString& action,
                                          qlonglong)
{
    // The signal carries the component name, which is checked as well as the path.
    if (component != kComponent)
        return;
    for (const Key key : {HideOrCallUp, SpeakTime}) {
        // A key that the last answer did not grant emits nothing, even if the service reports its
        // action pressed.
        if (action == actionName(key) && m_granted.contains(key))
            emit pressed(key);
    }
}
