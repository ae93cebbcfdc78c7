// openWindow for the Linux executable: loads the window module from the executable's folder and
// hands over to it. Browser mode never pays for WebKitGTK, and an executable without the module
// still runs, in the default browser.
#include "log.hpp"
#include "window/open_window.hpp"
#include "window/window_module.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

// GTK opens a window only on a display server named in the environment (or on the backend that
// GDK_BACKEND asks for); without one the module would load 40 MB of libraries just to find out.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND"}) {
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

// The module's entry, or the reason it could not be had. The module stays loaded: GTK and GLib
// cannot be unloaded once started.
struct loadedModule {
    tormoOpenWindowFunction entry = nullptr;
    std::string failure;
};

loadedModule loadModule() {
    const std::string path = modulePath().string();
    // Lazy binding: most of the libraries' functions are never called by the window.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        return {nullptr, reason != nullptr ? reason : path};
    }
    auto entry = reinterpret_cast<tormoOpenWindowFunction>(dlsym(module, windowModuleEntry));
    if (entry == nullptr)
        return {nullptr, path + ": " + windowModuleEntry};
    return {entry, {}};
}

std::future<loadedModule>& pendingLoad() {
    static std::future<loadedModule> load;
    return load;
}

} // namespace

void prepareWindow() {
    if (displayNamed() && !pendingLoad().valid())
        pendingLoad() = std::async(std::launch::async, loadModule);
}

bool openWindow(const std::string& uiUrl, bool fullscreen, windowShown shown, void* context) {
    if (!displayNamed())
        return false;
    loadedModule module = pendingLoad().valid() ? pendingLoad().get() : loadModule();
    if (module.entry == nullptr) {
        logLauncherLine("oyna moduli yuklanmadi: " + module.failure);
        return false;
    }
    return module.entry(uiUrl.c_str(), fullscreen ? 1 : 0, shown, context) != 0;
}
