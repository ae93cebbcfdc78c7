#include "platform/environment.hpp"
#include "platform/web_view.hpp"

// %LOCALAPPDATA%\Tormo\WebView2; without LOCALAPPDATA the relative Tormo\WebView2, which
// resolves against the working directory.
std::filesystem::path webViewDataFolder() {
    const std::string base = getEnv("LOCALAPPDATA").value_or("");
    return std::filesystem::path(std::u8string(base.begin(), base.end())) / "Tormo" / "WebView2";
}
