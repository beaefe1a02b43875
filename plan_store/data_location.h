#pragma once

#include <QString>

// Where each user's data.tdb and config.ini live. Both programs ask here, so they always agree.
// Portable: the program's folder when it can be written (a copied dist folder). Installed:
// $XDG_DATA_HOME/yueshi (by default ~/.local/share/yueshi), where the empty table shipped
// with the programs is copied on first start. Music and help text stay in the program's folder.
namespace DataLocation {

inline const QString kTableFileName = QStringLiteral("data.tdb");
inline const QString kSettingsFileName = QStringLiteral("config.ini");

// The folder the package installs the programs to.
QString packageFolder();

// Writable and not the package's folder: root may write there too, but whatever it put
// beside the installed programs would be lost at the next upgrade.
bool isPortable(const QString& programFolder,
                const QString& packageFolder = DataLocation::packageFolder());

// $XDG_DATA_HOME/yueshi, or ~/.local/share/yueshi when that is unset or, as the XDG base
// directory rules say, not an absolute path.
QString userFolder();

// The data folder for a portable or an installed program. Installed, the user's folder is made
// and, when it holds no table yet, receives a copy of the shipped one; an existing table is
// never replaced. When that fails the folder is returned all the same: opening the table then
// fails with the programs' own message.
QString prepare(const QString& programFolder, bool portable, const QString& userFolder);

// prepare() for this user and this program folder.
QString dataFolder(const QString& programFolder);

// Why plans and settings could not be saved in the data folder, for the start-up message of
// both programs: the folder is missing or cannot be written, or the plan table in it is
// read-only. Empty when both can be written, and when the table is missing: the programs refuse
// a missing table with their own message.
QString writeProblem(const QString& dataFolder);

} // namespace DataLocation
