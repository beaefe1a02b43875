#pragma once

#include "hot_key_backend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSet>
#include <QVariantMap>

#include <functional>

// The hot keys through the desktop portal's GlobalShortcuts: a session holds the shortcuts,
// the desktop decides which keys they get (it may ask the user first) and reports presses.
// The user may change the keys in the desktop's settings later, and the portal may restart,
// which ends the session: the keys are then asked for again in a new one.
class PortalHotKeys : public HotKeyBackend
{
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    explicit PortalHotKeys(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalHotKeys() override;

    // Whether the portal offers GlobalShortcuts; `done` runs later, unless `context` is gone.
    static void probe(const QDBusConnection& bus, QObject* context,
                      const std::function<void(bool available)>& done);

    void registerKeys(int hideOrCallUp, int speakTime) override;

private slots:
    void requestAnswered(uint response, const QVariantMap& results, const QDBusMessage& message);
    void activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);
    void shortcutsChanged(const QDBusMessage& message);

private:
    enum class Step
    {
        Idle,
        CreatingSession,
        Binding,
    };

    void createSession();
    void portalOwnerChanged(const QString& newOwner);
    // The wanted keys that the shortcuts of an answer or a change carry a trigger for.
    QSet<Key> grantedIn(const QVariant& shortcuts) const;
    // Calls a portal method that answers through a Request object's Response signal.
    void request(const QString& method, const QList<QVariant>& arguments, const QString& token);
    void listenTo(const QString& requestPath);
    void stopListening();
    void bind();
    void finish();
    void closeSession();
    QString nextToken();

    QDBusConnection m_bus;
    Step m_step = Step::Idle;
    QString m_requestPath;
    QString m_session;
    QSet<Key> m_wanted;
    int m_tokens = 0;
};
