#include "platform/windows/webview2_runtime.hpp"

#include "platform/registry.hpp"
#include "platform/webview2_registration.hpp"

#include <filesystem>
#include <string>

namespace {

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

// WebView2Loader.dll from the executable's own folder only: a DLL of that name elsewhere on the
// search path is never picked up.
environmentStarter loaderBesideExecutable() {
    const std::wstring folder = executableFolder();
    if (folder.empty())
        return {};
    const std::wstring path = folder + L"\\WebView2Loader.dll";
    HMODULE loader = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loader == nullptr)
        return {};
    auto create = reinterpret_cast<wv2::createEnvironmentFunction>(
        reinterpret_cast<void*>(GetProcAddress(loader, wv2::createEnvironmentExport)));
    if (create == nullptr)
        return {};
    return [create](LPCWSTR dataFolder, wv2::environmentOptions* options,
                    wv2::environmentCompletedHandler* handler) {
        return create(nullptr, dataFolder, options, handler);
    };
}

// The runtime's own library, from the folder its registration names. Its neighbours in that
// folder are found first, then the system's.
environmentStarter installedRuntimeLibrary() {
    auto runtime = findInstalledRuntime(systemRegistry());
    if (!runtime)
        return {};
    const std::filesystem::path library = runtimeLibraryPath(*runtime);
    std::error_code missing;
    if (!std::filesystem::is_regular_file(library, missing))
        return {};
    HMODULE module =
        LoadLibraryExW(library.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
        return {};
    auto create = reinterpret_cast<wv2::runtimeCreateEnvironmentFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, wv2::runtimeCreateEnvironmentExport)));
    if (create == nullptr)
        return {};
    return [create](LPCWSTR dataFolder, wv2::environmentOptions* options,
                    wv2::environmentCompletedHandler* handler) {
        // Joining a browser already running on the same data folder, as the loader does.
        return create(TRUE, wv2::installedRuntimeKind, dataFolder,
                      reinterpret_cast<IUnknown*>(options), handler);
    };
}

} // namespace

const environmentStarter& webView2Starter() {
    static const environmentStarter starter = [] {
        if (auto loader = loaderBesideExecutable())
            return loader;
        return installedRuntimeLibrary();
    }();
    return starter;
}
