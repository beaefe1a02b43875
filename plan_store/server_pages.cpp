/*
 * Resolves a path and query against the page server named in settings; an empty QUrl comes back
 * when that setting is blank or lacks a scheme or host.
 */
#include "server_pages.h"

#include "settings_file.h"
#include "settings_keys.h"

namespace ServerPages {

QUrl address(const SettingsFile& settings, const QString& pathAndQuery)
{
    const QString server = settings.readText(SettingKeys::kPageServer).trimmed();
    if (server.isEmpty())
        return {};
    const QUrl base(server);
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
        return {};
    return base.resolved(QUrl(pathAndQuery));
}

} // namespace ServerPages
