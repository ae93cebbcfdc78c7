#pragma once
#include <string>

// Shows the cashier page in the kiosk window and runs the window's message loop.
// Returns true once a window has run and has been closed by the user, false at once
// when no window could be created (the caller then falls back to the default browser).
// `fullscreen` false gives an ordinary framed, resizable window. `shown`, when given, is called
// once the window exists, before the page is loaded: from then on the station is in window mode.
using windowShown = void (*)(void* context);
bool openWindow(const std::string& uiUrl, bool fullscreen, windowShown shown = nullptr,
                void* context = nullptr);

// Starts, in the background, what openWindow will need (on Linux, loading the window module),
// so that it overlaps the launcher's other start-up steps. Optional; call it at most once,
// before openWindow.
void prepareWindow();
