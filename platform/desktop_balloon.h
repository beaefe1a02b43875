#pragma once

#include "balloon.h"

#include <QDBusConnection>
#include <QObject>

// Balloons through the desktop's notification server (org.freedesktop.Notifications on the
// session bus), whatever draws the tray. The call is not awaited: a desktop without a server
// shows nothing and the caller goes on at once. A new balloon replaces the one shown before,
// as a tray icon holds one balloon at a time.
class DesktopBalloon : public QObject, public Balloon
{
    Q_OBJECT
public:
    explicit DesktopBalloon(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);

    void show(const QString& title, const QString& text) override;

signals:
    // The server took the balloon under this id.
    void shown(uint id);

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
};
