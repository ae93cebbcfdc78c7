/*
 * Splits the process's own UTF-16 command line again and returns the arguments as UTF-8; if the
 * split fails, argv is returned as it came.
 */
#include "platform/program_arguments.hpp"
#include "platform/windows/utf16.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    // One block holds the pointers and their strings.
    LocalFree(wide);
    return arguments;
}
