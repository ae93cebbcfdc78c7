#include "platform/environment.hpp"
#include "platform/state_folder.hpp"

namespace {

// The XDG base directory rules ignore a relative path in the variable.
std::filesystem::path absoluteFrom(const char* variable) {
    const auto value = getEnv(variable);
    if (!value || value->empty() || value->front() != '/')
        return {};
    return *value;
}

} // namespace

std::filesystem::path stationStateFolder() {
    if (auto state = absoluteFrom("XDG_STATE_HOME"); !state.empty())
        return state / "tormo";
    if (auto home = absoluteFrom("HOME"); !home.empty())
        return home / ".local" / "state" / "tormo";
    return {};
}
