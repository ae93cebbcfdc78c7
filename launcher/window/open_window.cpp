#include "window/open_window.hpp"

#include "platform/environment.hpp"
#include "platform/web_view.hpp"
#include "window/browser_args.hpp"
#include "window/hardening_script.hpp"
#include "window/runtime_installer.hpp"

#include <array>

namespace {

constexpr int windowWidth = 1366;
constexpr int windowHeight = 820;
constexpr int minimumWidth = 1024;
constexpr int minimumHeight = 640;

// The browser settings the kiosk turns off, in this order; a refused one is skipped.
constexpr std::array kioskSettingsOff{
    browserSetting::statusBar,
    browserSetting::zoomControl,
    browserSetting::browserAcceleratorKeys,
    browserSetting::pinchZoom,
    browserSetting::swipeNavigation,
    browserSetting::builtInErrorPage,
    browserSetting::defaultContextMenus,
    browserSetting::devTools,
};

// Closes the window on every way out of openWindow.
struct windowCloser {
    webViewWindow& window;
    ~windowCloser() { window.destroy(); }
};

// Turns the kiosk settings off and registers the hardening script; a window whose browser
// settings cannot be reached still gets the script.
void nativeWebView(webViewWindow& window) {
    if (browserSettings* settings = window.settings()) {
        for (auto setting : kioskSettingsOff)
            settings->turnOff(setting);
    }
    window.addDocumentScript(hardeningScript);
}

// On Windows the web view is the separately installed WebView2 runtime: it is installed first
// when missing. Elsewhere the web view is linked in.
bool webViewUsable() {
#ifdef _WIN32
    if (!ensureWebView2())
        return false;
#endif
    return webViewRuntimeReady();
}

} // namespace

void prepareWindow() {}

bool openWindow(const std::string& uiUrl, bool fullscreen, windowShown shown, void* context) {
    if (!webViewUsable())
        return false;
    // The browser reads its switches when it starts, which happens while the window is made.
    const std::string variable(browserArgsVariable);
    const std::string switches =
        mergeBrowserArgs(getEnv(variable).value_or(""), windowBrowserSwitches);
    setEnv(variable, switches);

    webViewOptions options;
    options.debug = false;
    options.userDataFolder = webViewDataFolder();
    options.autoFocus = true;
    options.title = "Tormo";
    options.width = windowWidth;
    options.height = windowHeight;
    options.browserArguments = switches;
    auto window = createWebViewWindow(options);
    if (!window)
        return false;
    windowCloser closer{*window};
    if (shown != nullptr)
        shown(context);

    nativeWebView(*window);
    window->setSize(minimumWidth, minimumHeight, sizeHint::minimum);
    if (fullscreen)
        makeFullscreen(window->nativeHandle());
    window->navigate(uiUrl);
    window->run();
    return true;
}
