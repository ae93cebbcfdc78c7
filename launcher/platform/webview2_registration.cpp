/*
 * Finds a registered WebView2 runtime by reading install folders from the registry in
 * runtimeLoadOrder and taking the version from the last part of each folder's path.
 * findInstalledRuntime filters the candidates with versionAtLeast, and its result feeds
 * runtimeLibraryPath, which only joins path parts without touching the disk.
 */
#include "platform/webview2_registration.hpp"

#include "utf8_path.hpp"

#include <charconv>
#include <vector>

namespace {

std::optional<std::vector<unsigned long>> versionNumbers(std::string_view text) {
    std::vector<unsigned long> numbers;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned long number = 0;
        auto [next, failure] = std::from_chars(at, end, number);
        if (failure != std::errc{} || next == at)
            return std::nullopt;
        numbers.push_back(number);
        if (next == end)
            break;
        if (*next != '.' || next + 1 == end)
            return std::nullopt;
        at = next + 1;
    }
    if (numbers.empty())
        return std::nullopt;
    return numbers;
}

std::string keyUnder(const runtimeLocation& location, std::string_view branch) {
    return std::string(location.edgeUpdateKey) + "\\" + std::string(branch) + "\\" +
           std::string(webView2ClientKey);
}

} // namespace

std::string clientsKey(const runtimeLocation& location) {
    return keyUnder(location, "Clients");
}

std::string clientStateKey(const runtimeLocation& location) {
    return keyUnder(location, "ClientState");
}

bool versionAtLeast(std::string_view version, std::string_view minimum) {
    auto have = versionNumbers(version);
    auto need = versionNumbers(minimum);
    if (!have || !need)
        return false;
    have->resize(std::max(have->size(), need->size()), 0);
    need->resize(have->size(), 0);
    return *have >= *need;
}

std::optional<installedRuntime> findInstalledRuntime(registryReader& registry) {
    for (const auto& location : runtimeLoadOrder) {
        auto folder = registry.readString(location.root, clientStateKey(location), "EBWebView");
        if (!folder || folder->empty())
            continue;
        // EdgeUpdate writes the folder with or without a closing separator.
        std::string text = *folder;
        while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
            text.pop_back();
        // Without a separator, npos + 1 wraps to 0 and the whole text is taken. Text made only of
        // separators is empty by now and fails the version check.
        const std::string version = text.substr(text.find_last_of("\\/") + 1);
        if (versionAtLeast(version, minimumRuntimeVersion))
            return installedRuntime{pathFromUtf8(text), version};
    }
    return std::nullopt;
}

std::filesystem::path runtimeLibraryPath(const installedRuntime& runtime) {
    return runtime.folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}
