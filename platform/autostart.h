#pragma once

#include <QString>

#include <stdexcept>

class AutostartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The desktop's autostart entry for the agent: an XDG autostart .desktop file in
// $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart). One entry serves every copy of the
// programs (a portable folder, the installed package): it belongs to the copy its Exec= starts.
namespace Autostart {

inline const QString kEntryName = QStringLiteral("悦时电脑闹钟");

QString entryPath();
bool isPresent();
// The program the entry's Exec= starts, as a desktop reads it; empty without an entry or Exec=.
QString startedProgram();
// True when the entry starts the agent at agentPath: the same existing file, whatever the path
// it is named by (a symbolic link such as /usr/bin/yueshi_jk included).
bool startsAgent(const QString& agentPath);
// Writes the entry starting the agent at agentPath in its own folder; it is skipped by the
// desktop once that program is gone. Throws AutostartError when refused.
void write(const QString& agentPath);
// Deletes the entry when it starts the agent at agentPath or a program that is gone; another
// copy's entry is left to that copy. A failure passes silently.
void removeFor(const QString& agentPath);
// Deletes the entry if present; a failure passes silently.
void remove();

} // namespace Autostart
