#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The web-view window layer: a top-level window hosting the platform's web view
// (WebView2 on Windows, WebKitGTK on Linux). Everything here runs on the main thread.

// The browser settings the kiosk turns off, in the order it turns them off.
enum class browserSetting {
    statusBar,
    zoomControl,
    browserAcceleratorKeys,
    pinchZoom,
    swipeNavigation,
    builtInErrorPage,
    defaultContextMenus,
    devTools,
};

enum class sizeHint { none = 0, fixed = 1, minimum = 2, maximum = 3 };

struct webViewOptions {
    bool debug = false; // false: developer tools and context menus are off from the start
    std::filesystem::path userDataFolder;
    bool autoFocus = true; // activating the window moves keyboard focus into the web view
    std::string title;
    int width = 0; // outer size
    int height = 0;
    // The browser switches. WebView2 also reads them from WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS,
    // which newer runtimes ignore for a program run as administrator; WebKitGTK reads only the
    // page languages among them, from the variable.
    std::string browserArguments;
};

// The browser object's settings, where the layer can reach them.
class browserSettings {
  public:
    virtual ~browserSettings() = default;
    // False when the browser refused the change.
    virtual bool turnOff(browserSetting setting) = 0;
};

class webViewWindow {
  public:
    virtual ~webViewWindow() = default;
    // The native top-level window (HWND on Windows, GtkWindow* on Linux).
    virtual void* nativeHandle() = 0;
    // The settings of the underlying browser, or nullptr when they cannot be reached.
    virtual browserSettings* settings() = 0;
    virtual void setSize(int width, int height, sizeHint hint) = 0;
    // Registers a script that runs at the creation of every document, before its own scripts.
    virtual void addDocumentScript(std::string_view script) = 0;
    virtual void navigate(const std::string& url) = 0;
    // Runs the message loop until the window is closed.
    virtual void run() = 0;
    // Closes the window if it is still open; safe to call more than once.
    virtual void destroy() = 0;
};

// True when a web view can be created at all: on Windows WebView2Loader.dll is beside the
// executable or the installed runtime's own library loads, on Linux a display can be opened.
bool webViewRuntimeReady();

// Where the web view keeps cookies, storage and cache between runs.
std::filesystem::path webViewDataFolder();

// Creates, shows and focuses the window, centred on the primary screen, with its web view
// ready for navigation. Nothing when the window or the browser cannot be created at once.
// A failure the browser reports later ends the process with status 1 after one log line.
std::unique_ptr<webViewWindow> createWebViewWindow(const webViewOptions& options);

// Removes the frame and makes the window cover the screen.
void makeFullscreen(void* nativeHandle);
