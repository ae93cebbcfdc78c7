#pragma once
#include <string_view>

// One log line on standard error: local "YYYY/MM/DD HH:MM:SS", a space, the message,
// and a line feed unless the message already ends with one.
void logLine(std::string_view message);
