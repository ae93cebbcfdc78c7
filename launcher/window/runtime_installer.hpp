#pragma once
#include "err_string.hpp"
#include "platform/deadline.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"
#include "platform/webview2_registration.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr std::string_view bootstrapperAddress =
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703";
inline constexpr std::string_view bootstrapperFileName = "MicrosoftEdgeWebview2Setup.exe";
inline constexpr std::string_view installFolderPrefix = "tq-webview2-";
inline constexpr std::chrono::seconds installTimeLimit{600};

// True when one of the runtime's registry locations holds a real version.
bool webview2Available(registryReader& registry);

// The PowerShell command that exits 0 exactly when `file` carries a valid Authenticode
// signature by Microsoft Corporation. Single quotes in the path are doubled.
std::string signatureCheckCommand(const std::filesystem::path& file);

bool signedByMicrosoft(processRunner& processes, deadline until, const std::filesystem::path& file);

struct installerSetup {
    registryReader& registry;
    processRunner& processes;
    std::string bootstrapperUrl{bootstrapperAddress};
    std::filesystem::path tempRoot; // the system's temporary directory
    std::function<void(std::string_view)> log;
};

// Finds the runtime and, when it is missing, downloads the bootstrapper, checks that
// Microsoft signed it and runs it silently, at most once per installer object.
class webView2Installer {
  public:
    explicit webView2Installer(installerSetup setup) : setup_(std::move(setup)) {}

    // True when the runtime is present, installing it first when needed.
    bool ensure();
    result<> install();

  private:
    installerSetup setup_;
    std::once_flag attempt_;
};

// The process-wide installer over the real registry, processes and network.
bool ensureWebView2();
