#pragma once
#include <string_view>

// What every line of the launcher's own starts with, so that its lines can be told from those of
// the libraries and runtimes that share its standard error.
inline constexpr std::string_view launcherPrefix = "tormo: ";

// One log line on standard error: local "YYYY/MM/DD HH:MM:SS", a space, the message,
// and a line feed unless the message already ends with one. The message is written as it is:
// this is for the few lines that carry no prefix (the installer's, the fatal start-up error).
void logLine(std::string_view message);

// A line of the launcher's own: the message after the prefix.
void logLauncherLine(std::string_view message);
