// The web-view window layer on Windows: a Win32 top-level window hosting a WebView2 browser.
//
// WebView2Loader.dll, which finds the installed WebView2 runtime, is loaded at run time from the
// executable's own folder (it ships beside tormo.exe). Without it, or without the runtime, no
// window is made and the launcher falls back to the default browser.
#include "log.hpp"
#include "platform/web_view.hpp"
#include "platform/window_geometry.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/utf16.hpp"
#include "platform/windows/webview2_com.hpp"

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t windowClassName[] = L"TormoKioskWindow";
constexpr int iconResource = 2;

std::wstring executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

// The loader's entry point, or nullptr when WebView2Loader.dll is not beside the executable. Only
// that folder is searched: a DLL of that name elsewhere on the search path is never picked up.
wv2::createEnvironmentFunction environmentFactory() {
    static const wv2::createEnvironmentFunction factory = [] {
        const std::wstring folder = executableFolder();
        if (folder.empty())
            return wv2::createEnvironmentFunction{};
        const std::wstring path = folder + L"\\WebView2Loader.dll";
        HMODULE loader = LoadLibraryExW(
            path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (loader == nullptr)
            return wv2::createEnvironmentFunction{};
        return reinterpret_cast<wv2::createEnvironmentFunction>(
            reinterpret_cast<void*>(GetProcAddress(loader, wv2::createEnvironmentExport)));
    }();
    return factory;
}

std::string hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// A failure the runtime reports while the browser is being made ends the process.
[[noreturn]] void creationFailed(const char* step, HRESULT result) {
    logLine(std::string("tormo: WebView2 ") + step + " yaratilmadi: " + hex(result));
    ExitProcess(1);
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
        release(settings_);
        release(view_);
        release(controller_);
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
    HRESULT environmentReady(HRESULT result, wv2::environment* environment);
    HRESULT controllerReady(HRESULT result, wv2::controller* controller);
    void fitBrowser();
    bool setOff(const GUID* version, wv2::boolSetter wv2::settingsTable::*setter);

    webViewOptions options_;
    HWND window_ = nullptr;
    wv2::controller* controller_ = nullptr;
    wv2::webView* view_ = nullptr;
    wv2::settings* settings_ = nullptr;
    bool ready_ = false;
    bool closed_ = false;
    POINT minimum_{0, 0};
    POINT maximum_{0, 0};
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

    auto factory = environmentFactory();
    if (factory == nullptr)
        return false;
    auto* handler = comCallback<wv2::environmentCompletedHandler, wv2::environment*>::make(
        wv2::iidEnvironmentCompletedHandler, [this](HRESULT result, wv2::environment* environment) {
            return environmentReady(result, environment);
        });
    const std::wstring dataFolder = options_.userDataFolder.wstring();
    HRESULT started = factory(nullptr, dataFolder.c_str(), nullptr, handler);
    handler->table->Release(handler);
    if (FAILED(started))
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

HRESULT webView2Window::environmentReady(HRESULT result, wv2::environment* environment) {
    if (FAILED(result) || environment == nullptr)
        creationFailed("muhiti", FAILED(result) ? result : E_POINTER);
    if (closed_)
        return S_OK;
    auto* handler = comCallback<wv2::controllerCompletedHandler, wv2::controller*>::make(
        wv2::iidControllerCompletedHandler, [this](HRESULT result, wv2::controller* controller) {
            return controllerReady(result, controller);
        });
    HRESULT started =
        environment->table->CreateCoreWebView2Controller(environment, window_, handler);
    handler->table->Release(handler);
    if (FAILED(started))
        creationFailed("brauzeri", started);
    return S_OK;
}

HRESULT webView2Window::controllerReady(HRESULT result, wv2::controller* controller) {
    if (FAILED(result) || controller == nullptr)
        creationFailed("brauzeri", FAILED(result) ? result : E_POINTER);
    controller->table->AddRef(controller);
    controller_ = controller;
    if (closed_) {
        controller_->table->Close(controller_);
        return S_OK;
    }
    HRESULT got = controller_->table->get_CoreWebView2(controller_, &view_);
    if (FAILED(got) || view_ == nullptr)
        creationFailed("brauzeri", FAILED(got) ? got : E_POINTER);
    got = view_->table->get_Settings(view_, &settings_);
    if (FAILED(got) || settings_ == nullptr)
        creationFailed("sozlamalari", FAILED(got) ? got : E_POINTER);
    // Without debugging, no developer tools and no default context menus from the start.
    if (!options_.debug) {
        settings_->table->put_AreDevToolsEnabled(settings_, FALSE);
        settings_->table->put_AreDefaultContextMenusEnabled(settings_, FALSE);
    }
    controller_->table->put_IsVisible(controller_, TRUE);
    fitBrowser();
    if (options_.autoFocus && GetActiveWindow() == window_)
        controller_->table->MoveFocus(controller_, wv2::moveFocusProgrammatic);
    ready_ = true;
    return S_OK;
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
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        closed_ = true;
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
    auto* handler = comCallback<wv2::addScriptCompletedHandler, LPCWSTR>::make(
        wv2::iidAddScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
    view_->table->AddScriptToExecuteOnDocumentCreated(view_, widen(script).c_str(), handler);
    handler->table->Release(handler);
}

void webView2Window::navigate(const std::string& url) {
    if (view_ != nullptr)
        view_->table->Navigate(view_, widen(url).c_str());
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
    return environmentFactory() != nullptr;
}

std::unique_ptr<webViewWindow> createWebViewWindow(const webViewOptions& options) {
    auto window = std::make_unique<webView2Window>(options);
    if (!window->create())
        return nullptr;
    return window;
}
