#pragma once
#include <string>
#include <string_view>

// The web view reads extra browser switches from this variable when its browser starts.
inline constexpr std::string_view browserArgsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// Added at process start: no translation offer, and the page languages.
inline constexpr std::string_view defaultBrowserSwitches =
    "--disable-features=Translate,TranslateUI,msEdgeTranslate,msTranslate --accept-lang=uz,ru,en";

// Added just before the window is created: one renderer process, a capped script heap.
inline constexpr std::string_view windowBrowserSwitches =
    "--renderer-process-limit=1 --js-flags=--max-old-space-size=256";

// Appends the switches of `extra` whose key (the text up to the first "=") is not yet in
// `existing`, nor among the switches already appended. The user's own switches stay as written.
std::string mergeBrowserArgs(std::string_view existing, std::string_view extra);

// The start-up rule: like mergeBrowserArgs over defaultBrowserSwitches, except that keys it
// appends are not remembered (the default list repeats none).
std::string withDefaultBrowserSwitches(std::string_view current);

// Writes withDefaultBrowserSwitches of the variable back into the variable, always.
void initBrowserArgs();
