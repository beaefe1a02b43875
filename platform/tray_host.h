#pragma once

#include <QDBusConnection>

// Whether the desktop shows StatusNotifier icons (KDE's tray, GNOME's AppIndicator extension):
// its watcher owns its name on the bus and has a host registered.
namespace TrayHost {

inline const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

bool statusNotifierHostRegistered(const QDBusConnection& bus);

} // namespace TrayHost
