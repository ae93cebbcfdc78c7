#include "platform/environment.hpp"
#include "platform/state_folder.hpp"
#include "utf8_path.hpp"

// Beside the log and the web view's data, so that "remove the data" in the uninstaller takes it
// too.
std::filesystem::path stationStateFolder() {
    const auto base = getEnv("LOCALAPPDATA");
    if (!base || base->empty())
        return {};
    return pathFromUtf8(*base) / "Tormo";
}
