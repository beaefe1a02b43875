#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

// Whether the desktop shows StatusNotifier icons (KDE's tray, GNOME's AppIndicator extension):
// its watcher owns its name on the bus and has a host registered.
namespace TrayHost {

inline const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Asks without waiting: `answered` runs later in `context`'s thread, unless `context` is gone.
// No watcher, or one that does not answer in time, is no host.
void askStatusNotifierHost(const QDBusConnection& bus, QObject* context,
                           std::function<void(bool hostRegistered)> answered);

} // namespace TrayHost
