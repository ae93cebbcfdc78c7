// Linked straight into the executable: before main runs, the main thread (the one that will
// own the kiosk window) becomes a single-threaded COM apartment, as WebView2 requires.
#include <windows.h>

#include <objbase.h>

namespace {
const bool apartmentReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}
