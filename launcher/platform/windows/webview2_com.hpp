#pragma once
// The few WebView2 COM interfaces the kiosk window uses, declared by hand from Microsoft's public
// WebView2 reference (no SDK header is available to this build). Each interface is written the
// C way, as an object whose first member points at a table of functions, so that the position of
// every method in its table can be checked against the documentation (webview2_vtable_test).
//
// Methods the window never calls keep their place in the table under their documented name, with
// a generic type: only their position matters.
#include <unknwn.h>
#include <windows.h>

namespace wv2 {

using unused = HRESULT(STDMETHODCALLTYPE*)(void*);

// Interface identifiers, from the WebView2 reference.
inline constexpr GUID iidEnvironmentCompletedHandler{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID iidControllerCompletedHandler{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID iidAddScriptCompletedHandler{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr GUID iidSettings{
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID iidSettings3{
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
inline constexpr GUID iidSettings5{
    0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
inline constexpr GUID iidSettings6{
    0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
inline constexpr GUID iidEnvironmentOptions{
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
inline constexpr GUID iidProcessFailedHandler{
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr GUID iidProcessFailedArgs{
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};

struct environment;
struct controller;
struct webView;
struct settings;
struct processFailedArgs;

// An event subscription's token (EventRegistrationToken).
struct eventToken {
    __int64 value;
};

// IUnknown's three methods open every table. `self` names a type, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TORMO_WV2_UNKNOWN(self)                                                                    \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(self*, REFIID, void**);                             \
    ULONG(STDMETHODCALLTYPE* AddRef)(self*);                                                       \
    ULONG(STDMETHODCALLTYPE* Release)(self*)
// NOLINTEND(bugprone-macro-parentheses)

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
struct environmentCompletedHandler;
struct environmentCompletedHandlerTable {
    TORMO_WV2_UNKNOWN(environmentCompletedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)(environmentCompletedHandler*, HRESULT, environment*);
};
struct environmentCompletedHandler {
    const environmentCompletedHandlerTable* table;
};

// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
struct controllerCompletedHandler;
struct controllerCompletedHandlerTable {
    TORMO_WV2_UNKNOWN(controllerCompletedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)(controllerCompletedHandler*, HRESULT, controller*);
};
struct controllerCompletedHandler {
    const controllerCompletedHandlerTable* table;
};

// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler
struct addScriptCompletedHandler;
struct addScriptCompletedHandlerTable {
    TORMO_WV2_UNKNOWN(addScriptCompletedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)(addScriptCompletedHandler*, HRESULT, LPCWSTR id);
};
struct addScriptCompletedHandler {
    const addScriptCompletedHandlerTable* table;
};

// ICoreWebView2EnvironmentOptions: made by the launcher, read by the runtime. Getters hand out
// text the caller frees with CoTaskMemFree.
struct environmentOptions;
struct environmentOptionsTable {
    TORMO_WV2_UNKNOWN(environmentOptions);
    HRESULT(STDMETHODCALLTYPE* get_AdditionalBrowserArguments)(environmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_AdditionalBrowserArguments)(environmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_Language)(environmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_Language)(environmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_TargetCompatibleBrowserVersion)(environmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_TargetCompatibleBrowserVersion)(environmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_AllowSingleSignOnUsingOSPrimaryAccount)
    (environmentOptions*, BOOL*);
    HRESULT(STDMETHODCALLTYPE* put_AllowSingleSignOnUsingOSPrimaryAccount)
    (environmentOptions*, BOOL);
};
struct environmentOptions {
    const environmentOptionsTable* table;
};

// ICoreWebView2ProcessFailedEventHandler
struct processFailedHandler;
struct processFailedHandlerTable {
    TORMO_WV2_UNKNOWN(processFailedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)(processFailedHandler*, webView*, processFailedArgs*);
};
struct processFailedHandler {
    const processFailedHandlerTable* table;
};

// COREWEBVIEW2_PROCESS_FAILED_KIND: which process went away. When the browser process goes,
// the whole browser must be made anew; for the others, loading the page again suffices.
enum processFailedKind : int {
    browserProcessExited = 0,
    renderProcessExited = 1,
    renderProcessUnresponsive = 2,
};

// ICoreWebView2ProcessFailedEventArgs
struct processFailedArgsTable {
    TORMO_WV2_UNKNOWN(processFailedArgs);
    HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(processFailedArgs*, processFailedKind*);
};
struct processFailedArgs {
    const processFailedArgsTable* table;
};

// ICoreWebView2Environment
struct environmentTable {
    TORMO_WV2_UNKNOWN(environment);
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)
    (environment*, HWND parent, controllerCompletedHandler*);
    unused CreateWebResourceResponse;
    unused get_BrowserVersionString;
    unused add_NewBrowserVersionAvailable;
    unused remove_NewBrowserVersionAvailable;
};
struct environment {
    const environmentTable* table;
};

enum moveFocusReason : int { moveFocusProgrammatic = 0 };

// ICoreWebView2Controller
struct controllerTable {
    TORMO_WV2_UNKNOWN(controller);
    unused get_IsVisible;
    HRESULT(STDMETHODCALLTYPE* put_IsVisible)(controller*, BOOL);
    unused get_Bounds;
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(controller*, RECT);
    unused get_ZoomFactor;
    unused put_ZoomFactor;
    unused add_ZoomFactorChanged;
    unused remove_ZoomFactorChanged;
    unused SetBoundsAndZoomFactor;
    HRESULT(STDMETHODCALLTYPE* MoveFocus)(controller*, moveFocusReason);
    unused add_MoveFocusRequested;
    unused remove_MoveFocusRequested;
    unused add_GotFocus;
    unused remove_GotFocus;
    unused add_LostFocus;
    unused remove_LostFocus;
    unused add_AcceleratorKeyPressed;
    unused remove_AcceleratorKeyPressed;
    unused get_ParentWindow;
    unused put_ParentWindow;
    HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(controller*);
    HRESULT(STDMETHODCALLTYPE* Close)(controller*);
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(controller*, webView**);
};
struct controller {
    const controllerTable* table;
};

// ICoreWebView2, up to the last method the window calls.
struct webViewTable {
    TORMO_WV2_UNKNOWN(webView);
    HRESULT(STDMETHODCALLTYPE* get_Settings)(webView*, settings**);
    unused get_Source;
    HRESULT(STDMETHODCALLTYPE* Navigate)(webView*, LPCWSTR uri);
    unused NavigateToString;
    unused add_NavigationStarting;
    unused remove_NavigationStarting;
    unused add_ContentLoading;
    unused remove_ContentLoading;
    unused add_SourceChanged;
    unused remove_SourceChanged;
    unused add_HistoryChanged;
    unused remove_HistoryChanged;
    unused add_NavigationCompleted;
    unused remove_NavigationCompleted;
    unused add_FrameNavigationStarting;
    unused remove_FrameNavigationStarting;
    unused add_FrameNavigationCompleted;
    unused remove_FrameNavigationCompleted;
    unused add_ScriptDialogOpening;
    unused remove_ScriptDialogOpening;
    unused add_PermissionRequested;
    unused remove_PermissionRequested;
    HRESULT(STDMETHODCALLTYPE* add_ProcessFailed)(webView*, processFailedHandler*, eventToken*);
    unused remove_ProcessFailed;
    HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)
    (webView*, LPCWSTR script, addScriptCompletedHandler*);
};
struct webView {
    const webViewTable* table;
};

// ICoreWebView2Settings and its later versions 2 to 6, which only add methods at the end: the
// one settings object answers QueryInterface for each version it supports.
using boolSetter = HRESULT(STDMETHODCALLTYPE*)(settings*, BOOL);
struct settingsTable {
    TORMO_WV2_UNKNOWN(settings);
    // ICoreWebView2Settings
    unused get_IsScriptEnabled;
    unused put_IsScriptEnabled;
    unused get_IsWebMessageEnabled;
    unused put_IsWebMessageEnabled;
    unused get_AreDefaultScriptDialogsEnabled;
    unused put_AreDefaultScriptDialogsEnabled;
    unused get_IsStatusBarEnabled;
    boolSetter put_IsStatusBarEnabled;
    unused get_AreDevToolsEnabled;
    boolSetter put_AreDevToolsEnabled;
    unused get_AreDefaultContextMenusEnabled;
    boolSetter put_AreDefaultContextMenusEnabled;
    unused get_AreHostObjectsAllowed;
    unused put_AreHostObjectsAllowed;
    unused get_IsZoomControlEnabled;
    boolSetter put_IsZoomControlEnabled;
    unused get_IsBuiltInErrorPageEnabled;
    boolSetter put_IsBuiltInErrorPageEnabled;
    // ICoreWebView2Settings2
    unused get_UserAgent;
    unused put_UserAgent;
    // ICoreWebView2Settings3
    unused get_AreBrowserAcceleratorKeysEnabled;
    boolSetter put_AreBrowserAcceleratorKeysEnabled;
    // ICoreWebView2Settings4
    unused get_IsPasswordAutosaveEnabled;
    unused put_IsPasswordAutosaveEnabled;
    unused get_IsGeneralAutofillEnabled;
    unused put_IsGeneralAutofillEnabled;
    // ICoreWebView2Settings5
    unused get_IsPinchZoomEnabled;
    boolSetter put_IsPinchZoomEnabled;
    // ICoreWebView2Settings6
    unused get_IsSwipeNavigationEnabled;
    boolSetter put_IsSwipeNavigationEnabled;
};
struct settings {
    const settingsTable* table;
};

#undef TORMO_WV2_UNKNOWN

// The one entry point of WebView2Loader.dll.
using createEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(LPCWSTR browserFolder,
                                                           LPCWSTR userDataFolder,
                                                           environmentOptions*,
                                                           environmentCompletedHandler*);
inline constexpr char createEnvironmentExport[] = "CreateCoreWebView2EnvironmentWithOptions";

// The entry point of the installed runtime's own library (EmbeddedBrowserWebView.dll), which
// WebView2Loader.dll calls after finding the runtime: whether to join a browser already running
// on the same data folder, the kind of runtime (0, an installed one), the data folder, the
// options and the completion handler.
using runtimeCreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(BOOL joinRunningBrowser,
                                                                  int runtimeKind,
                                                                  LPCWSTR userDataFolder,
                                                                  IUnknown* environmentOptions,
                                                                  environmentCompletedHandler*);
inline constexpr char runtimeCreateEnvironmentExport[] =
    "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int installedRuntimeKind = 0;

} // namespace wv2
