// The entry of the window module (tormo-window.so): openWindow behind a C name.
#include "window/open_window.hpp"
#include "window/window_module.hpp"

extern "C" __attribute__((visibility("default"))) int
tormoOpenWindow(const char* uiUrl, int fullscreen, void (*shown)(void*), void* context) {
    return openWindow(uiUrl, fullscreen != 0, shown, context) ? 1 : 0;
}
