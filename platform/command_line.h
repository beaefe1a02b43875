#pragma once

#include <QString>

#include <optional>

// The programs' own options, read before the application object exists: neither a display nor
// the session bus is needed to answer them, and nothing is started.
namespace CommandLine {

// The project's version, as the package carries it.
QString version();

// --help and --version print to standard output and give 0; an option neither program knows
// prints the error and the usage to standard error and gives 1; otherwise nothing is printed
// and the program goes on; other arguments are ignored, as they always were. Qt's own options (-platform, -display, -session, …) are left to
// the application object. `summary` is the program's one line in the usage.
std::optional<int> handle(int argc, char* argv[], const QString& program, const QString& summary);

} // namespace CommandLine
