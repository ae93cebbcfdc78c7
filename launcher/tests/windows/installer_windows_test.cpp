// The runtime installer with the real registry, processes and download client: the signature
// check runs the PowerShell in the system folder (here a stand-in put in its place), never one
// found earlier on the search path, and only a bootstrapper it accepts is run.
#include "platform/system_programs.hpp"
#include "support/local_http_server.hpp"
#include "window/runtime_installer.hpp"
#include "windows/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::wstring userClients =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Puts the stand-in in the place of the system's powershell.exe for the test's lifetime.
class systemPowerShellStandIn {
  public:
    // The stand-in's answer: 0 accepts the signature, anything else refuses it.
    void answer(int code) { std::ofstream(path_.parent_path() / L"fake-exit.txt") << code; }
    systemPowerShellStandIn() : path_(widen(powerShellProgram())) {
        fs::create_directories(path_.parent_path());
        if (fs::exists(path_))
            fs::rename(path_, saved());
        fs::copy_file(testChild(), path_);
    }
    ~systemPowerShellStandIn() {
        std::error_code ignored;
        fs::remove(path_, ignored);
        fs::remove(path_.parent_path() / L"fake-exit.txt", ignored);
        if (fs::exists(saved()))
            fs::rename(saved(), path_, ignored);
    }

  private:
    fs::path saved() const { return fs::path(path_).replace_extension(L".tormo-saved"); }
    fs::path path_;
};

class installerOnWindows : public testing::Test {
  protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, userClients.c_str());
        SetEnvironmentVariableW(L"TORMO_FAKE_RECORD",
                                widen(utf8(folder.path() / L"ps.txt")).c_str());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, userClients.c_str());
        SetEnvironmentVariableW(L"TORMO_FAKE_RECORD", nullptr);
        SetEnvironmentVariableW(L"PATH", path.c_str());
        SetCurrentDirectoryW(workingFolder.c_str());
    }

    bool ensure() {
        webView2Installer installer(installerSetup{
            .registry = systemRegistry(),
            .processes = systemProcessRunner(),
            .bootstrapperUrl = server.url("/setup"),
            .tempRoot = folder.path(),
            .log = [this](std::string_view line) { logged.emplace_back(line); },
        });
        return installer.ensure();
    }

    scratchFolder folder{"tormo-installer-"};
    localHttpServer server{{{"/setup", {"HTTP/1.1 200 OK", bytesOf(testChild())}}}};
    systemPowerShellStandIn powershell;
    std::vector<std::string> logged;
    std::wstring path = [] {
        wchar_t value[32768];
        DWORD length = GetEnvironmentVariableW(L"PATH", value, 32768);
        return std::wstring(value, length);
    }();
    std::wstring workingFolder = fs::current_path().wstring();

    std::vector<std::string> recordedCheck() const {
        std::ifstream in(folder.path() / L"ps.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(installerOnWindows, anAcceptedBootstrapperRunsAndRegistersTheRuntime) {
    powershell.answer(0);
    EXPECT_TRUE(ensure());
    EXPECT_EQ(logged, (std::vector<std::string>{"WebView2 Runtime o'rnatilmoqda…",
                                                "WebView2 Runtime o'rnatildi"}));
    EXPECT_TRUE(webview2Available(systemRegistry()));
    // The check was asked about the downloaded file, in the folder made for it.
    auto check = recordedCheck();
    ASSERT_EQ(check.size(), 7u);
    EXPECT_EQ(check[5], "-Command");
    EXPECT_NE(check[6].find("\\tq-webview2-"), std::string::npos) << check[6];
    EXPECT_NE(check[6].find("\\MicrosoftEdgeWebview2Setup.exe'"), std::string::npos) << check[6];
    // Nothing of the installation is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1); // ps.txt
}

TEST_F(installerOnWindows, aRefusedSignatureRunsNothingWhateverPowerShellTheSearchPathFinds) {
    powershell.answer(1);
    // A powershell.exe that would accept anything, where a search would look first.
    const fs::path decoys = folder.path() / L"decoys";
    fs::create_directories(decoys);
    fs::copy_file(testChild(), decoys / L"powershell.exe");
    SetCurrentDirectoryW(decoys.c_str());
    SetEnvironmentVariableW(L"PATH", (decoys.wstring() + L";" + path).c_str());

    EXPECT_FALSE(ensure());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "WebView2 o'rnatilmadi: bootstrapper imzosi Microsoft'niki emas"}));
    EXPECT_FALSE(webview2Available(systemRegistry()));
    auto check = recordedCheck();
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(_wcsicmp(widen(check[0]).c_str(), widen(powerShellProgram()).c_str()), 0) << check[0];
}

} // namespace
