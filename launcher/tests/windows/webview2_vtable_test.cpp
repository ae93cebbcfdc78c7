// Where each WebView2 method the window declares sits in its interface's table of functions,
// against the positions in Microsoft's WebView2 reference (IUnknown's three methods come first,
// then each interface's methods in the order the reference lists them; a later version of an
// interface continues the table of the one before).
#include "platform/windows/webview2_com.hpp"

#include <cstddef>
#include <gtest/gtest.h>

namespace {

// One row of the comparison: the position computed from the declared table, next to the number
// expected from the reference.
struct slot {
    const char* method;
    std::size_t declared;
    std::size_t documented;
};

// Turns a byte offset into a position by dividing by the size of a pointer, which holds while each
// entry of a table is one function pointer: in a 64-bit build, offset 24 / 8 gives 3. The
// stringized name tells which row failed.
#define TORMO_SLOT(table, method, documented)                                                      \
    slot {                                                                                         \
#table "::" #method, offsetof(wv2::table, method) / sizeof(void*), documented              \
    }

// COM calls a method by its position in the table alone. An entry left out or added would shift
// those after it, and a call would reach another function with the wrong arguments, which the
// compiler cannot notice.
TEST(webView2Declarations, everyMethodSitsInItsDocumentedSlot) {
    // Settings setters land on even positions because each property takes two entries, the getter
    // and then the setter: put_IsStatusBarEnabled is 10, its getter 9.
    const slot slots[] = {
        TORMO_SLOT(environmentCompletedHandlerTable, QueryInterface, 0),
        TORMO_SLOT(environmentCompletedHandlerTable, AddRef, 1),
        TORMO_SLOT(environmentCompletedHandlerTable, Release, 2),
        TORMO_SLOT(environmentCompletedHandlerTable, Invoke, 3),
        TORMO_SLOT(controllerCompletedHandlerTable, Invoke, 3),
        TORMO_SLOT(addScriptCompletedHandlerTable, Invoke, 3),
        // ICoreWebView2Environment
        TORMO_SLOT(environmentTable, CreateCoreWebView2Controller, 3),
        // ICoreWebView2Controller
        TORMO_SLOT(controllerTable, put_IsVisible, 4),
        TORMO_SLOT(controllerTable, put_Bounds, 6),
        TORMO_SLOT(controllerTable, MoveFocus, 12),
        TORMO_SLOT(controllerTable, NotifyParentWindowPositionChanged, 23),
        TORMO_SLOT(controllerTable, Close, 24),
        TORMO_SLOT(controllerTable, get_CoreWebView2, 25),
        // ICoreWebView2
        TORMO_SLOT(webViewTable, get_Settings, 3),
        TORMO_SLOT(webViewTable, Navigate, 5),
        TORMO_SLOT(webViewTable, AddScriptToExecuteOnDocumentCreated, 27),
        // ICoreWebView2Settings
        TORMO_SLOT(settingsTable, put_IsStatusBarEnabled, 10),
        TORMO_SLOT(settingsTable, put_AreDevToolsEnabled, 12),
        TORMO_SLOT(settingsTable, put_AreDefaultContextMenusEnabled, 14),
        TORMO_SLOT(settingsTable, put_IsZoomControlEnabled, 18),
        TORMO_SLOT(settingsTable, put_IsBuiltInErrorPageEnabled, 20),
        // ICoreWebView2Settings3, 5 and 6
        TORMO_SLOT(settingsTable, put_AreBrowserAcceleratorKeysEnabled, 24),
        TORMO_SLOT(settingsTable, put_IsPinchZoomEnabled, 30),
        TORMO_SLOT(settingsTable, put_IsSwipeNavigationEnabled, 32),
    };
    // EXPECT rather than ASSERT, so one run reports every misplaced method.
    for (const auto& s : slots)
        EXPECT_EQ(s.declared, s.documented) << s.method;
    // Nothing declared past the last method used, so the tables end where expected.
    EXPECT_EQ(sizeof(wv2::settingsTable) / sizeof(void*), 33u);
    // The last method used, get_CoreWebView2, is at 25, and positions count from 0, so the table
    // has 26 entries.
    EXPECT_EQ(sizeof(wv2::controllerTable) / sizeof(void*), 26u);
    // Likewise 27 for the last method used gives 28 entries.
    EXPECT_EQ(sizeof(wv2::webViewTable) / sizeof(void*), 28u);
}

// Compares the identifiers as text, so a mistyped digit shows up in the failure message. The
// expected strings need upper-case hex digits, because StringFromGUID2 writes those and the
// comparison is case-sensitive.
TEST(webView2Declarations, interfaceIdentifiers) {
    struct {
        const char* name;
        const GUID& iid;
        const wchar_t* documented;
    } rows[] = {
        {"environment completed", wv2::iidEnvironmentCompletedHandler,
         L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {"controller completed", wv2::iidControllerCompletedHandler,
         L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {"script added", wv2::iidAddScriptCompletedHandler,
         L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
        {"settings", wv2::iidSettings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
        {"settings 3", wv2::iidSettings3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
        {"settings 5", wv2::iidSettings5, L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
        {"settings 6", wv2::iidSettings6, L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
    };
    for (const auto& r : rows) {
        // The braced form takes 38 characters and a terminating zero, 39 in all, so 40 is enough.
        wchar_t text[40];
        // Zero means the text did not fit. ASSERT stops here, since the array would otherwise be
        // compared without having been filled.
        ASSERT_GT(StringFromGUID2(r.iid, text, 40), 0);
        EXPECT_STREQ(text, r.documented) << r.name;
    }
}

} // namespace
