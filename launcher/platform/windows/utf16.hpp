#pragma once
#include <string>
#include <string_view>

// Win32 speaks UTF-16; the launcher keeps its text in UTF-8.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
