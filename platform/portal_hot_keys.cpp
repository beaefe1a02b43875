/*
 * Gives the two hot keys through the desktop portal's GlobalShortcuts over D-Bus as a small state
 * machine. registerKeys() either reuses an idle session whose codes and grants are unchanged, or
 * closes it and runs createSession() and then bind(), each through request(), which listens for
 * its Request object's Response signal. requestAnswered() moves the Step on, and finish() returns
 * to Idle and emits registrationAnswered(). m_requestPath names the one request whose answer
 * counts, m_session the live session and m_wanted the keys asked for; ShortcutsChanged signals and
 * a new portal owner update m_granted or start a new session.
 */
#include "portal_hot_keys.h"

#include "dbus_call.h"
#include "hot_key_code.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One entry of BindShortcuts and of its answer: (id, {description, preferred_trigger, ...}).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

PortalHotKeys::PortalHotKeys(const QDBusConnection& bus, QObject* parent)
    : HotKeyBackend(parent), m_bus(bus)
{
    // Registered before any call marshals or demarshals these types, as bind() and grantedIn() do.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Known by name before a slot takes it: otherwise the connection below fails silently.
    qRegisterMetaType<QDBusObjectPath>();
    // Activated arrives on the portal's own object for every session; activated() filters by
    // session.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusObjectPath,QString,qulonglong,QVariantMap)));
    // Taken as a raw message, since its shortcut list is demarshalled by hand in
    // shortcutsChanged().
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(shortcutsChanged(QDBusMessage)));
    auto* owner =
        new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Fires when the portal starts, restarts or exits; an empty newOwner means it went away.
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                portalOwnerChanged(newOwner);
            });
}

PortalHotKeys::~PortalHotKeys()
{
    // Stops listening for a pending request before closing the session, which gives the keys back
    // to the desktop.
    stopListening();
    closeSession();
}

void PortalHotKeys::probe(const QDBusConnection& bus, QObject* context,
                          const std::function<void(bool)>& done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << QStringLiteral("version");
    // A portal without the interface answers with an error, as does a bus without a portal.
    DBusCall::send(bus, call, context, [done](const QDBusMessage& answer) {
        const QDBusPendingReply<QDBusVariant> reply = answer;
        // A version of 0, or a value that does not convert to a number, counts as unavailable,
        // since toUInt() gives 0 then.
        done(reply.isValid() && reply.value().variant().toUInt() >= 1);
    });
}

void PortalHotKeys::registerKeys(int hideOrCallUp, int speakTime)
{
    // For example, the same key in both codes asks only for HideOrCallUp, and a code whose toKey()
    // gives nothing asks for nothing for that key.
    QSet<Key> wanted;
    if (HotKeyCode::toKey(hideOrCallUp))
        wanted << HideOrCallUp;
    // One chord cannot serve two keys: the second is not asked for.
    if (HotKeyCode::toKey(speakTime) && HotKeyCode::toKey(speakTime) != HotKeyCode::toKey(hideOrCallUp))
        wanted << SpeakTime;

    // A new session for the same keys would only make the desktop ask the user again.
    const bool unchanged = m_codes[HideOrCallUp] == hideOrCallUp && m_codes[SpeakTime] == speakTime;
    // All four must hold: a pending request or a lost session needs a new round, and a grant
    // differing from the wanted set, such as a key the user removed in settings, is asked again.
    if (unchanged && m_step == Step::Idle && !m_session.isEmpty() && m_granted == wanted) {
        // Queued so that registrationAnswered() comes after the call returns, as it does when the
        // portal answers later.
        QMetaObject::invokeMethod(this, &PortalHotKeys::finish, Qt::QueuedConnection);
        return;
    }

    // Any pending request and the old session go first; takeCodes() then clears the grant of each
    // changed key.
    stopListening();
    closeSession();
    takeCodes(hideOrCallUp, speakTime);
    m_wanted = wanted;
    // With nothing wanted, no session is opened, and the old one was just closed, so nothing is
    // granted.
    if (m_wanted.isEmpty()) {
        m_step = Step::Idle;
        m_granted.clear();
        QMetaObject::invokeMethod(this, &PortalHotKeys::finish, Qt::QueuedConnection);
        return;
    }
    createSession();
}

void PortalHotKeys::createSession()
{
    m_step = Step::CreatingSession;
    // The handle token also names the Request object path that request() listens on; the session
    // token is a second, separate one.
    const QString token = nextToken();
    request(QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("handle_token"), token},
                         {QStringLiteral("session_handle_token"), nextToken()}}},
            token);
}

void PortalHotKeys::portalOwnerChanged(const QString& newOwner)
{
    // The session, its keys and any request ended with the portal that held them.
    stopListening();
    // Cleared without Close, since the portal that held the session is gone.
    m_session.clear();
    m_granted.clear();
    // A new owner with keys still wanted starts again from a session; otherwise, including when
    // the portal vanished, the round ends with nothing granted.
    if (!newOwner.isEmpty() && !m_wanted.isEmpty()) {
        createSession();
        return;
    }
    finish();
}

void PortalHotKeys::request(const QString& method, const QList<QVariant>& arguments,
                            const QString& token)
{
    // Listening before the call: the answer may come before the call's own reply.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    listenTo(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    DBusCall::send(m_bus, call, this, [this, expected](const QDBusMessage& answer) {
        const QDBusPendingReply<QDBusObjectPath> reply = answer;
        if (m_requestPath != expected)
            return; // asked again since
        // A failed call ends the round with nothing granted, since its Response never comes.
        if (!reply.isValid()) {
            stopListening();
            m_granted.clear();
            finish();
        } else if (reply.value().path() != expected) {
            listenTo(reply.value().path()); // a portal older than the handle tokens
        }
    });
}

void PortalHotKeys::listenTo(const QString& requestPath)
{
    stopListening();
    // Only one request is listened to at a time: the previous path's connection is removed first,
    // so its answers stop.
    m_requestPath = requestPath;
    m_bus.connect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(requestAnswered(uint,QVariantMap,QDBusMessage)));
}

void PortalHotKeys::stopListening()
{
    // Nothing to disconnect when no request is pending, so repeated calls are harmless.
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(requestAnswered(uint,QVariantMap,QDBusMessage)));
    m_requestPath.clear();
}

void PortalHotKeys::requestAnswered(uint response, const QVariantMap& results,
                                    const QDBusMessage& message)
{
    // A Response of a request already replaced may still be delivered; only the current path
    // counts.
    if (message.path() != m_requestPath)
        return;
    // Each request answers once, so the listener is dropped before acting on the answer.
    stopListening();
    // 0: granted; 1: the user cancelled; 2: refused otherwise.
    if (response != 0) {
        m_granted.clear();
        finish();
        return;
    }
    if (m_step == Step::CreatingSession) {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // Accepted as an object path or as a plain string; both give the session path.
        m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                         : handle.toString();
        // A success without a handle cannot be bound to, so it ends the round as a failure.
        if (m_session.isEmpty()) {
            m_granted.clear();
            finish();
        } else {
            bind();
        }
        return;
    }
    if (m_step == Step::Binding) {
        // The grant comes from what the portal bound, not from what was asked, so a key the user
        // left without a trigger is not granted.
        m_granted = grantedIn(results.value(QStringLiteral("shortcuts")));
        finish();
    }
}

QSet<HotKeyBackend::Key> PortalHotKeys::grantedIn(const QVariant& shortcuts) const
{
    QSet<Key> granted;
    // qdbus_cast demarshals the variant's list; an entry whose id matches no wanted key adds
    // nothing.
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(shortcuts)) {
        // Listed without a trigger: the user left it without a key.
        const QVariant trigger = shortcut.properties.value(QStringLiteral("trigger_description"));
        // A missing trigger_description still counts as granted; only one that is present and
        // empty means no key.
        if (trigger.isValid() && trigger.toString().isEmpty())
            continue;
        for (const Key key : m_wanted) {
            if (shortcut.id == actionName(key))
                granted << key;
        }
    }
    return granted;
}

void PortalHotKeys::shortcutsChanged(const QDBusMessage& message)
{
    // The user gave our shortcuts other keys, or none, in the desktop's settings.
    const QList<QVariant> arguments = message.arguments();
    // Ignored while a request is pending, since that round's own answer sets the grants, and for
    // signals about any other session.
    if (m_session.isEmpty() || m_step != Step::Idle || arguments.size() < 2 ||
        arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    // Each change emits registrationAnswered() again, so listeners see the new grants.
    m_granted = grantedIn(arguments.at(1));
    finish();
}

void PortalHotKeys::bind()
{
    m_step = Step::Binding;
    QList<PortalShortcut> shortcuts;
    // Only the wanted keys are bound, in enum order, each with its stored code as the preferred
    // trigger.
    for (const Key key : {HideOrCallUp, SpeakTime}) {
        if (!m_wanted.contains(key))
            continue;
        shortcuts << PortalShortcut{
            actionName(key),
            {{QStringLiteral("description"), description(key)},
             {QStringLiteral("preferred_trigger"), HotKeyCode::shortcutTrigger(m_codes[key])}}};
    }
    const QString token = nextToken();
    // Arguments are the session path, the shortcut list, an empty parent window and options
    // carrying the handle token.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
             QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
            token);
}

void PortalHotKeys::finish()
{
    // Every end of a round, success or failure, passes here, so the Step is Idle whenever
    // registrationAnswered() is emitted.
    m_step = Step::Idle;
    emit registrationAnswered();
}

void PortalHotKeys::closeSession()
{
    if (m_session.isEmpty())
        return;
    // Not waited for: closing gives the keys back, and nothing depends on the answer.
    m_bus.send(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface,
                                              QStringLiteral("Close")));
    // Cleared at once, so activated() and shortcutsChanged() ignore the closed session.
    m_session.clear();
}

QString PortalHotKeys::nextToken()
{
    // Tokens run yueshi_jk1, yueshi_jk2 and so on and are never reused within the object, so each
    // request gets its own path.
    return QStringLiteral("yueshi_jk%1").arg(++m_tokens);
}

void PortalHotKeys::activated(const QDBusObjectPath& session, const QString& shortcutId,
                              qulonglong, const QVariantMap&)
{
    // Presses from an older or a foreign session are dropped.
    if (session.path() != m_session)
        return;
    for (const Key key : {HideOrCallUp, SpeakTime}) {
        if (shortcutId == actionName(key) && m_granted.contains(key))
            emit pressed(key);
    }
}
