/*
 * Wraps the C environment calls: a variable set to an empty string stays distinct from an unset
 * one, and setting replaces an existing value.
 */
#include "platform/environment.hpp"

#include <cstdlib>

std::optional<std::string> getEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

bool setEnv(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unsetEnv(const std::string& name) {
    return ::unsetenv(name.c_str()) == 0;
}
