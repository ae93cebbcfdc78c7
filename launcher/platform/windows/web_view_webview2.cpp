// The web-view window layer on Windows: a Win32 top-level window hosting a WebView2 browser.
//
// The browser environment comes from WebView2Loader.dll beside the executable or else from the
// installed runtime itself (webview2_runtime.cpp). Without either, no window is made and the
// launcher falls back to the default browser.
//
// A browser whose process dies is mended: a dead page process by loading the page again, a
// dead browser process by making the browser anew with the same settings, scripts and page; at
// most once per ten seconds (healPacer), one log line each time.
#include "log.hpp"
#include "platform/heal_pacer.hpp"
#include "platform/web_view.hpp"
#include "platform/webview2_registration.hpp"
#include "platform/window_geometry.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/environment_options.hpp"
#include "platform/windows/utf16.hpp"
#include "platform/windows/webview2_com.hpp"
#include "platform/windows/webview2_runtime.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t windowClassName[] = L"TormoKioskWindow";
constexpr int iconResource = 2;
constexpr UINT_PTR healTimer = 1;

std::string hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string creationFailureLine(const char* step, HRESULT result) {
    return std::string("WebView2 ") + step + " yaratilmadi: " + hex(result);
}

// The runtime abandons a creation whose window went away with E_ABORT: the cashier closed the
// window before the browser was ready, which is an ordinary way to end.
bool abandonedByClosing(HRESULT result) {
    return result == E_ABORT;
}

template <class T> void release(T*& object) {
    if (object != nullptr)
        object->table->Release(object);
    object = nullptr;
}

class webView2Window final : public webViewWindow, public browserSettings {
  public:
    explicit webView2Window(const webViewOptions& options) : options_(options) {}
    ~webView2Window() override {
        destroy();
        releaseBrowser();
    }

    // Makes the window and starts the browser; false when either is refused at once.
    bool create();

    void* nativeHandle() override { return window_; }
    browserSettings* settings() override { return settings_ ? this : nullptr; }
    bool turnOff(browserSetting setting) override;
    void setSize(int width, int height, sizeHint hint) override;
    void addDocumentScript(std::string_view script) override;
    void navigate(const std::string& url) override;
    void run() override;
    void destroy() override;

  private:
    static LRESULT CALLBACK windowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT startBrowser();
    HRESULT environmentReady(HRESULT result, wv2::environment* environment);
    HRESULT controllerReady(HRESULT result, wv2::controller* controller);
    HRESULT creationFailed(const char* step, HRESULT result);
    HRESULT windowGone();
    HRESULT processFailed(wv2::processFailedArgs* args);
    void scheduleHeal();
    void heal();
    void replay();
    void releaseBrowser();
    void fitBrowser();
    bool setOff(const GUID* version, wv2::boolSetter wv2::settingsTable::*setter);

    webViewOptions options_;
    HWND window_ = nullptr;
    wv2::controller* controller_ = nullptr;
    wv2::webView* view_ = nullptr;
    wv2::settings* settings_ = nullptr;
    bool ready_ = false; // the first browser is ready
    bool closed_ = false;
    POINT minimum_{0, 0};
    POINT maximum_{0, 0};
    // What a browser made anew gets again: the settings turned off, the scripts, the page.
    std::vector<browserSetting> turnedOff_;
    std::vector<std::wstring> scripts_;
    std::wstring page_;
    healPacer pacer_;
    bool browserLost_ = false; // the mend to come makes the browser anew
};

bool registerWindowClass(HINSTANCE instance) {
    static const bool registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = windowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

bool webView2Window::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerWindowClass(instance))
        return false;
    const auto origin = centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                      options_.width, options_.height);
    window_ = CreateWindowExW(0, windowClassName, widen(options_.title).c_str(),
                              WS_OVERLAPPEDWINDOW, origin.left, origin.top, options_.width,
                              options_.height, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr)
        return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure));
    // Icon group 2 at the system's default size, shared, as both the large and the small icon.
    if (auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconResource),
                                                  IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED))) {
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetFocus(window_);

    if (FAILED(startBrowser()))
        return false;

    // The browser answers through the message loop; pump it until the browser is ready or the
    // window is gone.
    MSG message;
    while (!ready_ && !closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Asks the runtime for a browser environment; the rest follows in its completion handlers.
HRESULT webView2Window::startBrowser() {
    const environmentStarter& start = webView2Starter();
    if (!start)
        return E_FAIL;
    auto* handler = comCallback<wv2::environmentCompletedHandler, HRESULT, wv2::environment*>::make(
        wv2::iidEnvironmentCompletedHandler, [this](HRESULT result, wv2::environment* environment) {
            return environmentReady(result, environment);
        });
    // The switches go in the options as well as in the environment variable: newer runtimes
    // ignore the variable for a program run as administrator.
    auto* options = environmentOptionsObject::make(widen(options_.browserArguments),
                                                   widen(minimumRuntimeVersion));
    const std::wstring dataFolder = options_.userDataFolder.wstring();
    HRESULT started = start(dataFolder.c_str(), options, handler);
    options->table->Release(options);
    handler->table->Release(handler);
    return started;
}

// Before the first browser was ready, a reported failure ends the process with status 1 (there
// is nothing to show); a browser made anew that fails is tried again at the next mend.
HRESULT webView2Window::creationFailed(const char* step, HRESULT result) {
    logLauncherLine(creationFailureLine(step, result));
    if (!ready_)
        ExitProcess(1);
    browserLost_ = true;
    scheduleHeal();
    return S_OK;
}

// The mend runs on the window's thread from a timer, never inside the runtime's own callback.
void webView2Window::scheduleHeal() {
    if (auto wait = pacer_.failed(healPacer::clock::now()); wait && window_ != nullptr) {
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
        SetTimer(window_, healTimer, static_cast<UINT>(milliseconds), nullptr);
    }
}

HRESULT webView2Window::windowGone() {
    closed_ = true;
    destroy();
    return S_OK;
}

HRESULT webView2Window::environmentReady(HRESULT result, wv2::environment* environment) {
    if (abandonedByClosing(result))
        return windowGone();
    if (FAILED(result) || environment == nullptr)
        return creationFailed("muhiti", FAILED(result) ? result : E_POINTER);
    if (closed_)
        return S_OK;
    auto* handler = comCallback<wv2::controllerCompletedHandler, HRESULT, wv2::controller*>::make(
        wv2::iidControllerCompletedHandler, [this](HRESULT result, wv2::controller* controller) {
            return controllerReady(result, controller);
        });
    HRESULT started =
        environment->table->CreateCoreWebView2Controller(environment, window_, handler);
    handler->table->Release(handler);
    if (FAILED(started))
        return creationFailed("brauzeri", started);
    return S_OK;
}

HRESULT webView2Window::controllerReady(HRESULT result, wv2::controller* controller) {
    if (abandonedByClosing(result))
        return windowGone();
    if (FAILED(result) || controller == nullptr)
        return creationFailed("brauzeri", FAILED(result) ? result : E_POINTER);
    controller->table->AddRef(controller);
    controller_ = controller;
    if (closed_) {
        controller_->table->Close(controller_);
        return S_OK;
    }
    HRESULT got = controller_->table->get_CoreWebView2(controller_, &view_);
    if (FAILED(got) || view_ == nullptr)
        return creationFailed("brauzeri", FAILED(got) ? got : E_POINTER);
    got = view_->table->get_Settings(view_, &settings_);
    if (FAILED(got) || settings_ == nullptr)
        return creationFailed("sozlamalari", FAILED(got) ? got : E_POINTER);
    // Without debugging, no developer tools and no default context menus from the start.
    if (!options_.debug) {
        settings_->table->put_AreDevToolsEnabled(settings_, FALSE);
        settings_->table->put_AreDefaultContextMenusEnabled(settings_, FALSE);
    }
    auto* failed =
        comCallback<wv2::processFailedHandler, wv2::webView*, wv2::processFailedArgs*>::make(
            wv2::iidProcessFailedHandler,
            [this](wv2::webView*, wv2::processFailedArgs* args) { return processFailed(args); });
    wv2::eventToken token{};
    view_->table->add_ProcessFailed(view_, failed, &token);
    failed->table->Release(failed);

    controller_->table->put_IsVisible(controller_, TRUE);
    fitBrowser();
    if (options_.autoFocus && GetActiveWindow() == window_)
        controller_->table->MoveFocus(controller_, wv2::moveFocusProgrammatic);
    if (ready_)
        replay(); // a browser made anew
    ready_ = true;
    return S_OK;
}

// A dead page process: the page is loaded again. A dead browser process: the browser is made
// anew. Other helper processes the runtime restarts by itself.
HRESULT webView2Window::processFailed(wv2::processFailedArgs* args) {
    wv2::processFailedKind kind = wv2::renderProcessExited;
    if (args == nullptr || FAILED(args->table->get_ProcessFailedKind(args, &kind)))
        return S_OK;
    if (kind != wv2::browserProcessExited && kind != wv2::renderProcessExited &&
        kind != wv2::renderProcessUnresponsive)
        return S_OK;
    browserLost_ = browserLost_ || kind == wv2::browserProcessExited;
    scheduleHeal();
    return S_OK;
}

void webView2Window::heal() {
    KillTimer(window_, healTimer);
    pacer_.healed(healPacer::clock::now());
    if (browserLost_) {
        browserLost_ = false;
        logLauncherLine("brauzer jarayoni to'xtadi, brauzer qayta yaratilmoqda");
        releaseBrowser();
        if (HRESULT started = startBrowser(); FAILED(started))
            creationFailed("muhiti", started);
        return;
    }
    logLauncherLine("sahifa jarayoni to'xtadi, sahifa qayta yuklanmoqda");
    if (view_ != nullptr && !page_.empty())
        view_->table->Navigate(view_, page_.c_str());
}

// A browser made anew gets what the first one was given, in the same order.
void webView2Window::replay() {
    const auto settingsOff = turnedOff_;
    turnedOff_.clear();
    for (auto setting : settingsOff)
        turnOff(setting);
    const auto scripts = scripts_;
    scripts_.clear();
    for (const auto& script : scripts)
        addDocumentScript(narrow(script));
    if (!page_.empty())
        view_->table->Navigate(view_, page_.c_str());
}

void webView2Window::releaseBrowser() {
    if (controller_ != nullptr)
        controller_->table->Close(controller_);
    release(settings_);
    release(view_);
    release(controller_);
}

void webView2Window::fitBrowser() {
    if (controller_ == nullptr)
        return;
    RECT client{};
    GetClientRect(window_, &client);
    controller_->table->put_Bounds(controller_, client);
}

LRESULT CALLBACK webView2Window::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    auto* self = reinterpret_cast<webView2Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT webView2Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        fitBrowser();
        break;
    case WM_MOVE:
    case WM_MOVING:
        if (controller_ != nullptr)
            controller_->table->NotifyParentWindowPositionChanged(controller_);
        break;
    case WM_ACTIVATE:
        if (options_.autoFocus && LOWORD(wParam) != WA_INACTIVE && controller_ != nullptr)
            controller_->table->MoveFocus(controller_, wv2::moveFocusProgrammatic);
        break;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        if (minimum_.x > 0 && minimum_.y > 0)
            limits->ptMinTrackSize = minimum_;
        if (maximum_.x > 0 && maximum_.y > 0)
            limits->ptMaxTrackSize = maximum_;
        return 0;
    }
    case WM_TIMER:
        if (wParam == healTimer) {
            heal();
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        closed_ = true;
        KillTimer(window_, healTimer);
        if (controller_ != nullptr)
            controller_->table->Close(controller_);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

bool webView2Window::setOff(const GUID* version, wv2::boolSetter wv2::settingsTable::*setter) {
    // Settings of a later version live behind their own interface, where the runtime has it.
    wv2::settings* target = settings_;
    if (version != nullptr && FAILED(settings_->table->QueryInterface(
                                  settings_, *version, reinterpret_cast<void**>(&target))))
        return false;
    const bool done = SUCCEEDED((target->table->*setter)(target, FALSE));
    if (version != nullptr)
        release(target);
    return done;
}

bool webView2Window::turnOff(browserSetting setting) {
    using table = wv2::settingsTable;
    if (settings_ == nullptr)
        return false;
    turnedOff_.push_back(setting);
    switch (setting) {
    case browserSetting::statusBar:
        return setOff(nullptr, &table::put_IsStatusBarEnabled);
    case browserSetting::zoomControl:
        return setOff(nullptr, &table::put_IsZoomControlEnabled);
    case browserSetting::browserAcceleratorKeys:
        return setOff(&wv2::iidSettings3, &table::put_AreBrowserAcceleratorKeysEnabled);
    case browserSetting::pinchZoom:
        return setOff(&wv2::iidSettings5, &table::put_IsPinchZoomEnabled);
    case browserSetting::swipeNavigation:
        return setOff(&wv2::iidSettings6, &table::put_IsSwipeNavigationEnabled);
    case browserSetting::builtInErrorPage:
        return setOff(nullptr, &table::put_IsBuiltInErrorPageEnabled);
    case browserSetting::defaultContextMenus:
        return setOff(nullptr, &table::put_AreDefaultContextMenusEnabled);
    case browserSetting::devTools:
        return setOff(nullptr, &table::put_AreDevToolsEnabled);
    }
    return false;
}

void webView2Window::setSize(int width, int height, sizeHint hint) {
    if (window_ == nullptr)
        return;
    switch (hint) {
    case sizeHint::minimum:
        minimum_ = {width, height};
        break;
    case sizeHint::maximum:
        maximum_ = {width, height};
        break;
    case sizeHint::fixed: {
        LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
        SetWindowLongPtrW(window_, GWL_STYLE, style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
        [[fallthrough]];
    }
    case sizeHint::none:
        SetWindowPos(window_, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        break;
    }
}

void webView2Window::addDocumentScript(std::string_view script) {
    if (view_ == nullptr)
        return;
    scripts_.push_back(widen(script));
    auto* handler = comCallback<wv2::addScriptCompletedHandler, HRESULT, LPCWSTR>::make(
        wv2::iidAddScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
    view_->table->AddScriptToExecuteOnDocumentCreated(view_, scripts_.back().c_str(), handler);
    handler->table->Release(handler);
}

void webView2Window::navigate(const std::string& url) {
    page_ = widen(url);
    if (view_ != nullptr)
        view_->table->Navigate(view_, page_.c_str());
}

void webView2Window::run() {
    MSG message;
    while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void webView2Window::destroy() {
    if (window_ != nullptr)
        DestroyWindow(window_);
}

} // namespace

bool webViewRuntimeReady() {
    return static_cast<bool>(webView2Starter());
}

std::unique_ptr<webViewWindow> createWebViewWindow(const webViewOptions& options) {
    auto window = std::make_unique<webView2Window>(options);
    if (!window->create())
        return nullptr;
    return window;
}
