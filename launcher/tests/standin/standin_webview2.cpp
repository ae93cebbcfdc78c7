// A stand-in for the WebView2 runtime, for tests under Wine, which has none. Built as the
// runtime's own library (EmbeddedBrowserWebView.dll) and as WebView2Loader.dll from this one
// file. It implements the interfaces the kiosk window calls, logs each call with the slot it
// came through (standin_support.hpp), answers through the message loop as the real runtime does,
// and stages the failures TORMO_STANDIN_FAIL names:
//
//   environment-refused   the entry point refuses at once
//   environment-failed    the environment's creation completes with E_ACCESSDENIED
//   controller-refused    CreateCoreWebView2Controller refuses at once
//   controller-failed     the browser's creation completes with an error
//   webview-missing       the controller gives no browser object
//   settings-missing      the browser gives no settings object
//   settings5-missing     the settings object has no version 5 (pinch zoom)
//   refuse=NAME           the setter put_NAME fails
//   close-during-creation the cashier closes the window while the browser is being made: the
//                         creation completes with E_ABORT when the window goes
//   process-failed=KIND   "browser" or "render": the process of that kind dies after the page
//                         is navigated to, process-failed-count=N times in all (1 by default)
//
// The browser's area is a child window painted pink with the page address on it, so that a
// screenshot shows where the browser sits.
#include "platform/windows/webview2_com.hpp"
#include "standin_support.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using standin::log;
using standin::told;

// Each slot gets an instantiation of its own, so N tells the log which one was called without any
// lookup at run time.
template <std::size_t N> HRESULT STDMETHODCALLTYPE unexpected(void*) {
    log("unexpected slot " + std::to_string(N));
    return E_NOTIMPL;
}

// A table whose every slot logs an unexpected call; the stand-in then fills what it implements.
template <class Table, std::size_t... N> Table unexpectedTable(std::index_sequence<N...>) {
    Table table;
    // Expands to one function pointer per index, in slot order. The copy below relies on the table
    // being nothing but pointers laid end to end; the assertion stops the build when the sizes
    // differ.
    void* slots[] = {reinterpret_cast<void*>(&unexpected<N>)...};
    static_assert(sizeof slots == sizeof table);
    std::memcpy(&table, slots, sizeof table);
    return table;
}
template <class Table> Table unexpectedTable() {
    // The slot count comes from the table's size: with 8-byte pointers, a table of 80 bytes gets
    // the indices 0 to 9.
    return unexpectedTable<Table>(std::make_index_sequence<sizeof(Table) / sizeof(void*)>{});
}

// The slot a method sits in, and one log line for a call through it. `table` names a type,
// which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SLOT(table, method) (offsetof(wv2::table, method) / sizeof(void*))
// Writes "name[slot] method" and then the detail, which must bring its own leading space. With
// 8-byte pointers, a method at offset 40 is logged as slot 5.
#define CALLED(name, table, method, detail)                                                        \
    log(std::string(name) + "[" + std::to_string(SLOT(table, method)) + "] " #method +             \
        std::string(detail))
// NOLINTEND(bugprone-macro-parentheses)

// IUnknown for objects laid out as {table, references}.
template <class Object> ULONG STDMETHODCALLTYPE addRef(Object* self) {
    // Works for each object type that has a `references` field. The tables store it through a
    // cast, because their slots are declared with the interface type and not with the object type.
    return static_cast<ULONG>(InterlockedIncrement(&self->references));
}
template <class Object> ULONG STDMETHODCALLTYPE release(Object* self) {
    // The result of the decrement is kept and tested, rather than reading the field again: just
    // one caller sees zero, and after the delete the field is gone.
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        delete self;
        standin::objectGone();
    }
    return static_cast<ULONG>(left);
}

// ---- settings -------------------------------------------------------------------------------

struct settingsObject {
    // Must stay the first member. A caller holds a pointer to the object's start and finds the
    // methods through the table pointer there, which is also why the casts between object and
    // interface pointers work.
    const wv2::settingsTable* table;
    // Starts at 1, the reference of whoever creates the object; that creator must release it or
    // pass it on.
    LONG references = 1;
};

// Answers each accepted interface id with the same object, because one table serves all the
// settings versions handled here. An unknown id, or version 5 when settings5-missing is staged,
// gets a null pointer and E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE settingsQuery(settingsObject* self, REFIID iid, void** out) {
    const bool later5 = IsEqualIID(iid, wv2::iidSettings5);
    const bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, wv2::iidSettings) ||
                       IsEqualIID(iid, wv2::iidSettings3) || later5 ||
                       IsEqualIID(iid, wv2::iidSettings6);
    // Only the name for the log. IUnknown and the base settings id are accepted but logged as
    // "other", like an id that is refused.
    const char* name = IsEqualIID(iid, wv2::iidSettings3)   ? "Settings3"
                       : later5                             ? "Settings5"
                       : IsEqualIID(iid, wv2::iidSettings6) ? "Settings6"
                                                            : "other";
    if (!known || (later5 && told("settings5-missing"))) {
        log(std::string("settings[0] QueryInterface ") + name + " refused");
        *out = nullptr;
        return E_NOINTERFACE;
    }
    log(std::string("settings[0] QueryInterface ") + name);
    *out = self;
    // The pointer handed out counts as a new reference, which the caller has to release.
    addRef(self);
    return S_OK;
}

// Makes a setter that logs the value and fails on demand. substr(4) cuts off "put_", so
// put_IsZoomControlEnabled fails when the list holds "refuse=IsZoomControlEnabled". The lambda
// captures nothing, which is what lets it become a plain function pointer in the table. The value
// is logged but not stored.
#define SETTER(method)                                                                             \
    [](wv2::settings*, BOOL value) -> HRESULT {                                                    \
        const bool refused = told("refuse=" + std::string(#method).substr(4));                     \
        CALLED("settings", settingsTable, method,                                                  \
               " " + std::to_string(value) + (refused ? " refused" : ""));                         \
        return refused ? E_FAIL : S_OK;                                                            \
    }

// Built once while the library loads and shared by the settings objects, which hold just a pointer
// to it. Slots not assigned here keep the logging default.
const wv2::settingsTable settingsMethods = [] {
    auto table = unexpectedTable<wv2::settingsTable>();
    table.QueryInterface = reinterpret_cast<decltype(table.QueryInterface)>(&settingsQuery);
    table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef<settingsObject>);
    table.Release = reinterpret_cast<decltype(table.Release)>(&release<settingsObject>);
    table.put_IsStatusBarEnabled = SETTER(put_IsStatusBarEnabled);
    table.put_AreDevToolsEnabled = SETTER(put_AreDevToolsEnabled);
    table.put_AreDefaultContextMenusEnabled = SETTER(put_AreDefaultContextMenusEnabled);
    table.put_IsZoomControlEnabled = SETTER(put_IsZoomControlEnabled);
    table.put_IsBuiltInErrorPageEnabled = SETTER(put_IsBuiltInErrorPageEnabled);
    table.put_AreBrowserAcceleratorKeysEnabled = SETTER(put_AreBrowserAcceleratorKeysEnabled);
    table.put_IsPinchZoomEnabled = SETTER(put_IsPinchZoomEnabled);
    table.put_IsSwipeNavigationEnabled = SETTER(put_IsSwipeNavigationEnabled);
    return table;
}();

// ---- the process-failed event's arguments ---------------------------------------------------

struct failedArgsObject {
    const wv2::processFailedArgsTable* table;
    LONG references = 1;
    wv2::processFailedKind kind = wv2::renderProcessExited;
};

// QueryInterface is left at the default, so a handler that asks the arguments for another
// interface shows up in the log as an unexpected call and gets E_NOTIMPL.
const wv2::processFailedArgsTable failedArgsMethods = [] {
    auto table = unexpectedTable<wv2::processFailedArgsTable>();
    table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef<failedArgsObject>);
    table.Release = reinterpret_cast<decltype(table.Release)>(&release<failedArgsObject>);
    table.get_ProcessFailedKind = [](wv2::processFailedArgs* self, wv2::processFailedKind* kind) {
        *kind = reinterpret_cast<failedArgsObject*>(self)->kind;
        return S_OK;
    };
    return table;
}();

// ---- the browser (ICoreWebView2) and its window ----------------------------------------------

struct webViewObject {
    // Holds one reference on `settings` and, once a handler is registered, one on `failed`; both
    // are given back when the last reference to the browser goes. The window in `area` is not
    // destroyed with this object: the controller's Close does that, or the end of the parent
    // window.
    const wv2::webViewTable* table;
    LONG references = 1;
    HWND area = nullptr; // the controller's child window
    settingsObject* settings = nullptr;
    wv2::processFailedHandler* failed = nullptr;
};

// Drops a reference the way a caller would, through the table (which lets go of what the
// browser holds when it goes).
void releaseView(webViewObject* view) {
    view->table->Release(reinterpret_cast<wv2::webView*>(view));
}

// Counts for the whole process and not per browser, so a browser made anew after a failure carries
// on from the same number.
LONG processFailuresRaised = 0;

// Stages the death of a browser process after a navigation. With process-failed=render and
// process-failed-count=2, the first two navigations each queue one event and the third queues
// none; without a count the limit is 1.
void raiseProcessFailed(webViewObject* view) {
    const std::string kind = standin::toldValue("process-failed");
    const std::string count = standin::toldValue("process-failed-count");
    if (kind.empty() || processFailuresRaised >= (count.empty() ? 1 : std::stol(count)))
        return;
    // Counted when the event is queued, so it uses up one of the staged failures even if no
    // handler is registered by the time the timer fires.
    ++processFailuresRaised;
    // Keeps the browser alive for the 300 milliseconds until the event, even if the launcher lets
    // go of it meanwhile. The releaseView() at the end of the work gives this reference back.
    addRef(view);
    standin::later(
        [view, kind] {
            // Looked up when the timer fires and not when the event is queued, so a handler
            // registered shortly after Navigate still gets the event.
            if (view->failed != nullptr) {
                auto* args = new failedArgsObject{&failedArgsMethods, 1};
                standin::objectMade();
                args->kind =
                    kind == "browser" ? wv2::browserProcessExited : wv2::renderProcessExited;
                log("event ProcessFailed kind=" + std::to_string(args->kind));
                view->failed->table->Invoke(view->failed, reinterpret_cast<wv2::webView*>(view),
                                            reinterpret_cast<wv2::processFailedArgs*>(args));
                // Drops the creator's reference. The arguments outlive the call only if the
                // handler took a reference of its own.
                release(args);
            }
            releaseView(view);
        },
        300);
}

const wv2::webViewTable webViewMethods = [] {
    auto table = unexpectedTable<wv2::webViewTable>();
    table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef<webViewObject>);
    // Not the shared release(), because the last reference here must also let go of the settings
    // object and the event handler before the memory is freed.
    table.Release = [](wv2::webView* face) -> ULONG {
        auto* self = reinterpret_cast<webViewObject*>(face);
        const LONG left = InterlockedDecrement(&self->references);
        if (left == 0) {
            if (self->settings != nullptr)
                release(self->settings);
            if (self->failed != nullptr)
                self->failed->table->Release(self->failed);
            delete self;
            standin::objectGone();
        }
        return static_cast<ULONG>(left);
    };
    table.get_Settings = [](wv2::webView* face, wv2::settings** out) -> HRESULT {
        auto* self = reinterpret_cast<webViewObject*>(face);
        if (told("settings-missing")) {
            CALLED("webview", webViewTable, get_Settings, " refused");
            *out = nullptr;
            return E_FAIL;
        }
        CALLED("webview", webViewTable, get_Settings, "");
        // Each call hands out the same settings object with one more reference; the browser keeps
        // its own.
        addRef(self->settings);
        *out = reinterpret_cast<wv2::settings*>(self->settings);
        return S_OK;
    };
    table.Navigate = [](wv2::webView* face, LPCWSTR uri) -> HRESULT {
        auto* self = reinterpret_cast<webViewObject*>(face);
        const std::string address = standin::utf8(uri);
        // Records how the launcher's window looks at the moment of navigation: its frame, style
        // and minimum size. A frame from 10,20 to 810,620 is logged as "window=10,20,800x600".
        RECT frame{};
        GetWindowRect(GetParent(self->area), &frame);
        MINMAXINFO limits{};
        // The minimum size is known only to the parent's window procedure, so it is asked with the
        // message Windows itself uses. `limits` starts zeroed: a size the procedure leaves alone
        // is logged as 0.
        SendMessageW(GetParent(self->area), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        char window[160];
        std::snprintf(window, sizeof window,
                      " window=%ld,%ld,%ldx%ld style=0x%08lX minimum=%ldx%ld", frame.left,
                      frame.top, frame.right - frame.left, frame.bottom - frame.top,
                      static_cast<long>(GetWindowLongPtrW(GetParent(self->area), GWL_STYLE)),
                      limits.ptMinTrackSize.x, limits.ptMinTrackSize.y);
        CALLED("webview", webViewTable, Navigate, " " + address + window);
        // The window text is where areaProcedure reads the address when it paints. Changing it
        // does not repaint this window, hence the invalidation after it.
        SetWindowTextW(self->area, uri);
        InvalidateRect(self->area, nullptr, TRUE);
        raiseProcessFailed(self);
        return S_OK;
    };
    table.add_ProcessFailed = [](wv2::webView* face, wv2::processFailedHandler* handler,
                                 wv2::eventToken* token) -> HRESULT {
        auto* self = reinterpret_cast<webViewObject*>(face);
        CALLED("webview", webViewTable, add_ProcessFailed, "");
        // The new handler is referenced before the old one is released, so that registering the
        // same handler twice cannot free it in between. One handler is kept at a time: a later
        // registration replaces the earlier one.
        handler->table->AddRef(handler);
        if (self->failed != nullptr)
            self->failed->table->Release(self->failed);
        self->failed = handler;
        token->value = 1;
        return S_OK;
    };
    table.AddScriptToExecuteOnDocumentCreated =
        [](wv2::webView*, LPCWSTR script, wv2::addScriptCompletedHandler* handler) -> HRESULT {
        // The script is not run; just its length in UTF-8 bytes is logged, so "é" counts as 2.
        const std::string text = standin::utf8(script);
        CALLED("webview", webViewTable, AddScriptToExecuteOnDocumentCreated,
               " " + std::to_string(text.size()) + " bytes");
        if (handler != nullptr) {
            // Held until the completion has been delivered, since the caller may release its own
            // reference as soon as this method returns.
            handler->table->AddRef(handler);
            standin::later([handler] {
                handler->table->Invoke(handler, S_OK, L"1");
                handler->table->Release(handler);
            });
        }
        return S_OK;
    };
    return table;
}();

// The browser's area: pink, with the page address written on it.
LRESULT CALLBACK areaProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it and EndPaint, Windows would go on
        // sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH pink = CreateSolidBrush(RGB(0xE0, 0x45, 0x7A));
        FillRect(dc, &client, pink);
        DeleteObject(pink);
        wchar_t address[512] = L"";
        // Holds 511 characters and the terminator; a longer address is cut in the picture but
        // logged whole by Navigate.
        GetWindowTextW(window, address, 512);
        std::wstring text = std::wstring(L"WebView2 stand-in\n") + address;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        DrawTextW(dc, text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        // A creation still waiting when its window goes is abandoned with E_ABORT.
        if (auto* handler = reinterpret_cast<wv2::controllerCompletedHandler*>(
                GetWindowLongPtrW(window, GWLP_USERDATA))) {
            // The pointer is there only when createController() stored it for
            // close-during-creation. It is cleared before the call so that the handler is
            // completed once, and the release after the call gives back the reference
            // createController() took.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            log("controller creation abandoned: window closed");
            handler->table->Invoke(handler, E_ABORT, nullptr);
            handler->table->Release(handler);
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeArea(HWND parent) {
    // The class is registered on the first call only, as Windows refuses a second registration of
    // the same name.
    static const bool registered = [] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = areaProcedure;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"TormoStandInBrowser";
        kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        return RegisterClassW(&kind) != 0;
    }();
    (void)registered;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height, and the
    // area fills the parent until put_Bounds moves it.
    RECT client{};
    GetClientRect(parent, &client);
    return CreateWindowExW(0, L"TormoStandInBrowser", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                           client.right, client.bottom, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

// ---- the controller ----------------------------------------------------------------------------

struct controllerObject {
    // Owns one reference on `view`, taken over from its creation. put_IsVisible, put_Bounds,
    // MoveFocus and Close reach the window through `view->area`.
    const wv2::controllerTable* table;
    LONG references = 1;
    webViewObject* view = nullptr;
};

const wv2::controllerTable controllerMethods = [] {
    auto table = unexpectedTable<wv2::controllerTable>();
    table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef<controllerObject>);
    table.Release = [](wv2::controller* face) -> ULONG {
        auto* self = reinterpret_cast<controllerObject*>(face);
        const LONG left = InterlockedDecrement(&self->references);
        if (left == 0) {
            // Gives back the controller's reference only: the browser object lives on while the
            // launcher still holds it. The window is left alone here; Close destroys it.
            releaseView(self->view);
            delete self;
            standin::objectGone();
        }
        return static_cast<ULONG>(left);
    };
    table.put_IsVisible = [](wv2::controller* face, BOOL visible) -> HRESULT {
        CALLED("controller", controllerTable, put_IsVisible, " " + std::to_string(visible));
        ShowWindow(reinterpret_cast<controllerObject*>(face)->view->area,
                   visible ? SW_SHOW : SW_HIDE);
        return S_OK;
    };
    table.put_Bounds = [](wv2::controller* face, RECT bounds) -> HRESULT {
        CALLED("controller", controllerTable, put_Bounds,
               " " + std::to_string(bounds.right - bounds.left) + "x" +
                   std::to_string(bounds.bottom - bounds.top));
        // RECT gives edges while MoveWindow wants a size, hence the subtractions: left 10 and
        // right 810 make a width of 800. The log line above has the size but not the position.
        MoveWindow(reinterpret_cast<controllerObject*>(face)->view->area, bounds.left, bounds.top,
                   bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
        return S_OK;
    };
    table.MoveFocus = [](wv2::controller* face, wv2::moveFocusReason reason) -> HRESULT {
        CALLED("controller", controllerTable, MoveFocus, " " + std::to_string(reason));
        SetFocus(reinterpret_cast<controllerObject*>(face)->view->area);
        return S_OK;
    };
    table.NotifyParentWindowPositionChanged = [](wv2::controller*) -> HRESULT {
        CALLED("controller", controllerTable, NotifyParentWindowPositionChanged, "");
        return S_OK;
    };
    table.Close = [](wv2::controller* face) -> HRESULT {
        CALLED("controller", controllerTable, Close, "");
        auto* self = reinterpret_cast<controllerObject*>(face);
        // The area goes with its parent window, so it may be gone before Close is called; the
        // handle kept in the object is then no longer a window.
        if (IsWindow(self->view->area))
            DestroyWindow(self->view->area);
        return S_OK;
    };
    table.get_CoreWebView2 = [](wv2::controller* face, wv2::webView** out) -> HRESULT {
        if (told("webview-missing")) {
            CALLED("controller", controllerTable, get_CoreWebView2, " refused");
            *out = nullptr;
            return E_NOINTERFACE;
        }
        CALLED("controller", controllerTable, get_CoreWebView2, "");
        auto* self = reinterpret_cast<controllerObject*>(face);
        // The caller gets a reference of its own, apart from the one the controller holds, and
        // must release it.
        addRef(self->view);
        *out = reinterpret_cast<wv2::webView*>(self->view);
        return S_OK;
    };
    return table;
}();

// ---- the environment ---------------------------------------------------------------------------

struct environmentObject {
    const wv2::environmentTable* table;
    LONG references = 1;
};

// Either refuses at once, before a window is made or the handler is touched, or returns S_OK and
// completes the handler exactly once later: from the queue, or from areaProcedure when the window
// is destroyed.
HRESULT STDMETHODCALLTYPE createController(wv2::environment*, HWND parent,
                                           wv2::controllerCompletedHandler* handler) {
    if (told("controller-refused")) {
        CALLED("environment", environmentTable, CreateCoreWebView2Controller, " refused");
        return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    }
    CALLED("environment", environmentTable, CreateCoreWebView2Controller, "");
    HWND area = makeArea(parent);
    // The completion comes after this call has returned, so the handler needs a reference that
    // lasts until then. Each path that completes it releases it straight after Invoke.
    handler->table->AddRef(handler);
    if (told("close-during-creation")) {
        // The handler waits on the area; closing the window destroys it and completes it.
        SetWindowLongPtrW(area, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
        // Posted and not sent, so that this call returns S_OK before the window starts to close.
        PostMessageW(parent, WM_CLOSE, 0, 0);
        return S_OK;
    }
    // Even with no delay the work goes through a timer, so the handler is not called from inside
    // this method.
    standin::later([handler, area] {
        if (told("controller-failed")) {
            // No controller will exist to close the area, so it is destroyed here before the
            // failure is reported.
            DestroyWindow(area);
            handler->table->Invoke(handler, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
            handler->table->Release(handler);
            return;
        }
        // Ownership is a chain: the controller takes the first reference on the view, and the view
        // takes the first one on the settings. Releasing the controller therefore frees all three,
        // unless the launcher holds references of its own.
        auto* view = new webViewObject{&webViewMethods};
        view->area = area;
        view->settings = new settingsObject{&settingsMethods};
        auto* controller = new controllerObject{&controllerMethods};
        controller->view = view;
        // One count each for the view, the settings and the controller. Each of them calls
        // objectGone() when it is freed, so the number here must match the objects made above.
        for (int i = 0; i < 3; ++i)
            standin::objectMade();
        handler->table->Invoke(handler, S_OK, reinterpret_cast<wv2::controller*>(controller));
        // Drops the creator's reference. A handler that wants to keep the controller must have
        // called AddRef during Invoke, or the object is freed here.
        controller->table->Release(reinterpret_cast<wv2::controller*>(controller));
        handler->table->Release(handler);
    });
    return S_OK;
}

const wv2::environmentTable environmentMethods = [] {
    auto table = unexpectedTable<wv2::environmentTable>();
    table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef<environmentObject>);
    table.Release = reinterpret_cast<decltype(table.Release)>(&release<environmentObject>);
    table.CreateCoreWebView2Controller = &createController;
    return table;
}();

// What the launcher handed over in its options, and in the environment variable.
void logOptions(IUnknown* given) {
    // The process environment as the launcher set it (this library's C runtime keeps a copy
    // taken when it was loaded).
    wchar_t variable[2048];
    // The call returns the length when the value fits and the size needed when it does not. Zero
    // or at least 2048 is therefore logged as "(unset)", which also covers an empty value and one
    // of 3000 characters.
    const DWORD length =
        GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", variable, 2048);
    log("variable " + (length > 0 && length < 2048 ? standin::utf8(variable) : "(unset)"));
    wv2::environmentOptions* options = nullptr;
    if (given == nullptr || FAILED(given->QueryInterface(wv2::iidEnvironmentOptions,
                                                         reinterpret_cast<void**>(&options)))) {
        log("options none");
        return;
    }
    // Each getter allocates the string it returns and leaves it to the caller, so it is freed with
    // CoTaskMemFree after logging. A null string is logged as "(null)".
    LPWSTR text = nullptr;
    if (SUCCEEDED(options->table->get_AdditionalBrowserArguments(options, &text))) {
        CALLED("options", environmentOptionsTable, get_AdditionalBrowserArguments,
               " " + standin::utf8(text));
        CoTaskMemFree(text);
    }
    if (SUCCEEDED(options->table->get_TargetCompatibleBrowserVersion(options, &text))) {
        CALLED("options", environmentOptionsTable, get_TargetCompatibleBrowserVersion,
               " " + standin::utf8(text));
        CoTaskMemFree(text);
    }
    // Gives back the reference that the successful QueryInterface added.
    options->table->Release(options);
}

// Shared by both entry points. The data folder and the options are logged before the refusal is
// staged, so a test can check them even when no environment is made. The handler is referenced
// only once the refusal is ruled out.
HRESULT createEnvironment(LPCWSTR dataFolder, IUnknown* options,
                          wv2::environmentCompletedHandler* handler) {
    log("data folder " + standin::utf8(dataFolder));
    logOptions(options);
    if (told("environment-refused")) {
        log("environment refused");
        return E_FAIL;
    }
    handler->table->AddRef(handler);
    standin::later([handler] {
        if (told("environment-failed")) {
            handler->table->Invoke(handler, E_ACCESSDENIED, nullptr);
            handler->table->Release(handler);
            return;
        }
        auto* environment = new environmentObject{&environmentMethods};
        standin::objectMade();
        handler->table->Invoke(handler, S_OK, reinterpret_cast<wv2::environment*>(environment));
        // The environment stays alive past this point only if the handler took a reference during
        // Invoke.
        release(environment);
        handler->table->Release(handler);
    });
    return S_OK;
}

} // namespace

// The two entry points keep the names the runtime and the loader export.
// NOLINTBEGIN(readability-identifier-naming)

// The installed runtime's entry point.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(BOOL joinRunningBrowser, int runtimeKind,
                                                LPCWSTR dataFolder, IUnknown* options,
                                                wv2::environmentCompletedHandler* handler) {
    log("runtime CreateWebViewEnvironmentWithOptionsInternal join=" +
        std::to_string(joinRunningBrowser) + " kind=" + std::to_string(runtimeKind));
    return createEnvironment(dataFolder, options, handler);
}

// WebView2Loader.dll's entry point.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(LPCWSTR browserFolder, LPCWSTR dataFolder,
                                             wv2::environmentOptions* options,
                                             wv2::environmentCompletedHandler* handler) {
    log("loader CreateCoreWebView2EnvironmentWithOptions folder=" + standin::utf8(browserFolder));
    // From here on both entry points behave alike: logOptions() asks the object for the options
    // interface again through QueryInterface.
    return createEnvironment(dataFolder, reinterpret_cast<IUnknown*>(options), handler);
}

// NOLINTEND(readability-identifier-naming)
