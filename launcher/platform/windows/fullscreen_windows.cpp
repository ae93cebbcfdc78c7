#include "platform/web_view.hpp"

#include <windows.h>

// A popup style drops the caption, frame and system menu; maximising then resizes the window,
// and the web view with it, to cover the screen. No frame-change notification is needed.
void makeFullscreen(void* nativeHandle) {
    auto window = static_cast<HWND>(nativeHandle);
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    ShowWindow(window, SW_MAXIMIZE);
}
