#pragma once
// On Linux the kiosk window lives in a module beside the executable (tormo-window.so), loaded
// only when a window is about to be opened: WebKitGTK and GTK bring some 40 MB of libraries that
// browser mode never uses. This is the one function the module offers.

// The module's file name, looked for in the executable's own folder.
inline constexpr const char* windowModuleName = "tormo-window.so";

// The exported entry: openWindow under a name that survives dlsym. Returns 1 after a window ran
// and was closed, 0 when no window could be created; `shown` (may be null) is called with
// `context` once the window exists.
extern "C" int tormoOpenWindow(const char* uiUrl, int fullscreen, void (*shown)(void*),
                               void* context);
using tormoOpenWindowFunction = int (*)(const char* uiUrl, int fullscreen, void (*shown)(void*),
                                        void* context);
inline constexpr const char* windowModuleEntry = "tormoOpenWindow";
