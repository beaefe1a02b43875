// The programs' command lines, as a desktop, a session manager or a person gives them. Input:
// the arguments after the program's name, separated by NUL bytes.

#include "fuzz_support.h"

#include "command_line.h"

#include <vector>

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> arguments = Fuzz::parts(data, size);
    arguments.prepend("yueshi");
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::optional<int> exitCode =
        CommandLine::handle(int(arguments.size()), argv.data(), QStringLiteral("yueshi"),
                            QStringLiteral("悦时电脑闹钟的设置程序。"));
    Fuzz::check(!exitCode || *exitCode == 0 || *exitCode == 1,
                QStringLiteral("exit code %1").arg(*exitCode));
    return 0;
}
