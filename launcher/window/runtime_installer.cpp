/*
 * Makes sure the WebView2 runtime is present. The registry is asked first; if it shows no version,
 * one attempt downloads the bootstrapper into a temporary folder, checks its signature and runs
 * it. The registry is then asked again, and that reading, not the installer's result, is what the
 * caller gets.
 */
#include "window/runtime_installer.hpp"

#include "log.hpp"
#include "platform/system_programs.hpp"
#include "platform/temp_folder.hpp"
#include "utf8_path.hpp"
#include "window/download_file.hpp"

namespace {

// Why a run counts as failed: the runner's error, or the exit code when it is not 0.
std::string runError(const result<int>& run) {
    if (!run)
        return run.error().text;
    return "exit status " + std::to_string(*run);
}

} // namespace

bool webview2Available(registryReader& registry) {
    for (const auto& location : runtimeCheckOrder) {
        auto version = registry.readString(location.root, clientsKey(location), "pv");
        if (version && !version->empty() && *version != "0.0.0.0")
            return true;
    }
    return false;
}

std::string signatureCheckCommand(const std::filesystem::path& file) {
    std::string quoted;
    // Within single quotes PowerShell reads '' as one quote, so it's.exe goes in as it''s.exe and
    // does not end the string early.
    for (char c : utf8Of(file)) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return "$s=Get-AuthenticodeSignature -LiteralPath '" + quoted + "';" +
           "if($s.Status -eq 'Valid' -and $s.SignerCertificate.Subject -match 'O=Microsoft "
           "Corporation'){exit 0};exit 1";
}

bool signedByMicrosoft(processRunner& processes, deadline until,
                       const std::filesystem::path& file) {
    auto run = processes.runHidden(powerShellProgram(),
                                   {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                    "-Command", signatureCheckCommand(file)},
                                   until);
    // A check that could not be run counts like a bad signature: the file is refused.
    return succeeded(run);
}

bool webView2Installer::ensure() {
    if (webview2Available(setup_.registry))
        return true;
    // A returned error still uses up the one attempt, so later calls just read the registry again;
    // callers arriving meanwhile wait for it to finish.
    std::call_once(attempt_, [this] {
        if (auto installed = install(); !installed)
            setup_.log("WebView2 o'rnatilmadi: " + installed.error().text);
    });
    return webview2Available(setup_.registry);
}

result<> webView2Installer::install() {
    auto folder = makeTempFolder(setup_.tempRoot, std::string(installFolderPrefix));
    if (!folder)
        return folder.error();
    folderRemover removeFolder(*folder);
    const auto installer = *folder / bootstrapperFileName;
    // One deadline of 600 seconds covers download, signature check and installation: a download
    // taking 100 seconds leaves 500 for the rest.
    const deadline until = deadlineIn(installTimeLimit);

    if (auto downloaded = downloadFile(until, setup_.bootstrapperUrl, installer); !downloaded)
        return downloaded;
    if (!signedByMicrosoft(setup_.processes, until, installer))
        return errString{"bootstrapper imzosi Microsoft'niki emas"};

    setup_.log("WebView2 Runtime o'rnatilmoqda…");
    auto run = setup_.processes.runHidden(utf8Of(installer), {"/silent", "/install"}, until);
    // The bootstrapper may report a failure although the runtime got installed.
    if (!succeeded(run) && !webview2Available(setup_.registry))
        return errString{runError(run)};
    setup_.log("WebView2 Runtime o'rnatildi");
    return {};
}

bool ensureWebView2() {
    // Static, so that all calls share one once_flag and the process makes a single attempt.
    static webView2Installer installer(installerSetup{
        .registry = systemRegistry(),
        .processes = systemProcessRunner(),
        .bootstrapperUrl = std::string(bootstrapperAddress),
        .tempRoot = systemTempDirectory(),
        .log = [](std::string_view line) { logLine(line); },
    });
    return installer.ensure();
}
