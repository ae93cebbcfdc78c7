#pragma once
#include "platform/registry.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where EdgeUpdate records the WebView2 runtime: under each location, the key
// Clients\{client id} holds the installed version ("pv") and ClientState\{client id} the
// runtime's install folder ("EBWebView"). The runtime check and the launcher's own runtime
// finder read the same locations, so they agree on what is installed.
inline constexpr std::string_view webView2ClientKey = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct runtimeLocation {
    registryRoot root;
    std::string_view edgeUpdateKey;
};

inline constexpr runtimeLocation machine32{registryRoot::localMachine,
                                           R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate)"};
inline constexpr runtimeLocation machine64{registryRoot::localMachine,
                                           R"(SOFTWARE\Microsoft\EdgeUpdate)"};
inline constexpr runtimeLocation perUser{registryRoot::currentUser,
                                         R"(Software\Microsoft\EdgeUpdate)"};

// The order of the runtime check: per-machine (32-bit view, then native view), then per-user.
inline constexpr std::array runtimeCheckOrder{machine32, machine64, perUser};
// The order in which the runtime is looked for to be loaded: a per-user runtime first, as the
// user's own is the one kept up to date for them, then per-machine.
inline constexpr std::array runtimeLoadOrder{perUser, machine32, machine64};

// The oldest runtime the window works with: the first evergreen release of WebView2. An older
// one (or a folder whose name is no version) is passed over.
inline constexpr std::string_view minimumRuntimeVersion = "86.0.616.0";

std::string clientsKey(const runtimeLocation& location);
std::string clientStateKey(const runtimeLocation& location);

// True when `version` (dotted numbers) is at least `minimum`; false for a text that is not
// a dotted version.
bool versionAtLeast(std::string_view version, std::string_view minimum);

struct installedRuntime {
    std::filesystem::path folder; // ...\EdgeWebView\Application\<version>
    std::string version;
};

// The first registered runtime, in load order, whose folder name is a version no older than
// the minimum. The folder's existence is the loader's concern.
std::optional<installedRuntime> findInstalledRuntime(registryReader& registry);

// The runtime's library that creates a browser environment, inside its folder.
std::filesystem::path runtimeLibraryPath(const installedRuntime& runtime);
