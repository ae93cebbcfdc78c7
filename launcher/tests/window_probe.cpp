// Opens the kiosk window on a page: window_probe URL [--windowed]. Ends with 0 after the
// window was closed, 3 when no window could be opened.
#include "window/browser_args.hpp"
#include "window/open_window.hpp"

#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    initBrowserArgs();
    bool windowed = argc > 2 && std::string_view(argv[2]) == "--windowed";
    return openWindow(argv[1], !windowed) ? 0 : 3;
}
