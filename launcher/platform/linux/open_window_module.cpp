// openWindow for the Linux executable: loads the window module from the executable's folder and
// hands over to it. Browser mode never pays for WebKitGTK, and an executable without the module
// still runs, in the default browser.
#include "log.hpp"
#include "window/open_window.hpp"
#include "window/window_module.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {

// GTK opens a window only on a display server named in the environment; without one the module
// would load 40 MB of libraries just to find that out.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

std::filesystem::path modulePath() {
    std::error_code ec;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return windowModuleName;
    return executable.parent_path() / windowModuleName;
}

} // namespace

bool openWindow(const std::string& uiUrl, bool fullscreen) {
    if (!displayNamed())
        return false;
    const std::string path = modulePath().string();
    // The module stays loaded: GTK and GLib cannot be unloaded once started.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        logLine(std::string("tormo: oyna moduli yuklanmadi: ") + (reason ? reason : path));
        return false;
    }
    auto entry = reinterpret_cast<tormoOpenWindowFunction>(dlsym(module, windowModuleEntry));
    if (entry == nullptr)
        return false;
    return entry(uiUrl.c_str(), fullscreen ? 1 : 0) != 0;
}
