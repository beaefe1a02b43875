#pragma once

#include <QString>
#include <QUrl>

class SettingsFile;

// Pages on the maker's web server, whose address config.ini names (config PageServer).
namespace ServerPages {

// The query is the program's version.
inline const QString kFeedback = QStringLiteral("/soft/fankui/?6.4.1");

// The page at pathAndQuery on the configured server; empty when no server is set.
QUrl address(const SettingsFile& settings, const QString& pathAndQuery);

} // namespace ServerPages
