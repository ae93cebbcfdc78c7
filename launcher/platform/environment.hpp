#pragma once
#include <optional>
#include <string>

// The process environment, UTF-8 on every platform. Child processes started afterwards
// inherit what is set here.
std::optional<std::string> getEnv(const std::string& name);

// Sets the variable; false when the system refused it.
bool setEnv(const std::string& name, const std::string& value);

// Removes the variable; false when the system refused it.
bool unsetEnv(const std::string& name);
