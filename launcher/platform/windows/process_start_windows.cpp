// Linked straight into the executable, so that this runs before main:
// - the main thread (the one that will own the kiosk window) becomes a single-threaded COM
//   apartment, as WebView2 requires;
// - standard error is written byte for byte: the C runtime would otherwise turn every line
//   feed of the log into a carriage return and line feed.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {
const bool apartmentReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
const bool standardErrorRaw = _setmode(_fileno(stderr), _O_BINARY) != -1;
} // namespace
