#include "window/open_window.hpp"

// Builds without a web-view backend: no window can ever be created, so the launcher
// always takes the browser fallback.
bool openWindow(const std::string& /*uiUrl*/, bool /*fullscreen*/) {
    return false;
}
