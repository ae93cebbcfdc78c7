#include "platform/environment.hpp"
#include "platform/windows/utf16.hpp"

#include <windows.h>

// The process environment block itself (not the C runtime's copy): the web view's browser
// and child processes read it from there.
std::optional<std::string> getEnv(const std::string& name) {
    const std::wstring wideName = widen(name);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return narrow(value);
}

bool setEnv(const std::string& name, const std::string& value) {
    return SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str()) != 0;
}

bool unsetEnv(const std::string& name) {
    return SetEnvironmentVariableW(widen(name).c_str(), nullptr) != 0;
}
