#pragma once

#include "hot_key_backend.h"

#include <QDBusConnection>
#include <QSet>
#include <QStringList>

#include <functional>

// The hot keys through KDE's global shortcut service (kglobalaccel): each key is an action of
// our component, set to the chosen key; the service answers with the key it gave.
class KGlobalAccelHotKeys : public HotKeyBackend
{
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.kde.kglobalaccel");
    static inline const QString kPath = QStringLiteral("/kglobalaccel");
    static inline const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
    static inline const QString kComponent = QStringLiteral("yueshi_jk");

    explicit KGlobalAccelHotKeys(const QDBusConnection& bus, QObject* parent = nullptr);
    ~KGlobalAccelHotKeys() override;

    // Whether the service answers on the bus; `done` runs later, unless `context` is gone.
    static void probe(const QDBusConnection& bus, QObject* context,
                      const std::function<void(bool available)>& done);

    void registerKeys(int hideOrCallUp, int speakTime) override;

private slots:
    void shortcutPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    // [component, action, component's friendly name, action's friendly name]
    static QStringList actionId(Key key);
    void setKey(Key key, int code, int generation);

    QDBusConnection m_bus;
    int m_generation = 0;
    int m_waiting = 0;
};
