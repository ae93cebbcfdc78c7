/*
 * Exercises how the launcher finds the WebView2 Runtime in the registry and installs it when it is
 * absent, with fakes in place of the registry and of the programs run. The first tests call plain
 * functions on fixed registry contents and version texts. The installerTest cases take the whole
 * path: the registry is asked, the bootstrapper is fetched over HTTP, PowerShell is asked about
 * its signature, the bootstrapper runs, and the registry is asked again. Installer and test share
 * the same fakes, so a hook in the process fake can make the runtime appear halfway through.
 */
#include "platform/system_programs.hpp"
#include "support/local_http_server.hpp"
#include "utf8_path.hpp"
#include "window/runtime_installer.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fake registry compares keys as plain text, so these paths must match the code under test to
// the letter, including "SOFTWARE" for the machine keys against "Software" for the user's. A real
// registry ignores case.
constexpr auto clients32 =
    R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr auto clients64 =
    R"(SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr auto clientsUser =
    R"(Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

class fakeRegistry final : public registryReader {
  public:
    // (root, key path, value name) -> value; a missing entry reads as missing.
    std::map<std::tuple<registryRoot, std::string, std::string>, std::string> values;

    // Registers the runtime in the per-user place only. One place with a real version is enough
    // for webview2Available, so the machine keys can stay missing.
    void install(const std::string& version) {
        values[{registryRoot::currentUser, clientsUser, "pv"}] = version;
    }
    std::optional<std::string> readString(registryRoot root, const std::string& key,
                                          const std::string& name) override {
        // A lookup with find leaves the map as it was, where operator[] would add an empty entry
        // and turn a missing value into an empty one.
        auto found = values.find({root, key, name});
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
};

// Records every program run, with what the file it was asked about held at that moment.
class fakeProcesses final : public processRunner {
  public:
    struct call {
        std::string program;
        std::vector<std::string> args;
        // The deadline is a point in time, so what is left of it is worked out when the run
        // starts. That lets a test check the limit without waiting for it.
        std::chrono::steady_clock::duration timeLeft;
    };
    std::vector<call> calls;
    // Exit status 0 means a valid signature here and a successful installation below, so a test
    // sets only the status that is to fail.
    int signatureExit = 0;
    int installerExit = 0;
    // Runs in place of the installer, before its exit status is returned. Left empty, the
    // installer changes nothing and the runtime stays missing.
    std::function<void()> duringInstall;
    std::uintmax_t checkedFileSize = 0;
    std::string checkedFileStart;

    result<int> runHidden(const std::string& program, const std::vector<std::string>& args,
                          deadline until) override {
        // The call must be recorded first, because installerPath() below reads the command back
        // out of calls.
        calls.push_back({program, args, until - std::chrono::steady_clock::now()});
        if (program == powerShellProgram()) {
            auto file = installerPath();
            // The file has to be looked at during this call: the installer removes its temporary
            // folder before ensure() returns, so a test could not open it afterwards.
            checkedFileSize = fs::file_size(file);
            std::ifstream in(file, std::ios::binary);
            checkedFileStart.resize(8);
            in.read(checkedFileStart.data(), 8);
            // Cuts the buffer to the bytes really read, so that a file shorter than 8 bytes does
            // not appear to end in NULs.
            checkedFileStart.resize(static_cast<std::size_t>(in.gcount()));
            return signatureExit;
        }
        if (duringInstall)
            duringInstall();
        return installerExit;
    }

    // The path inside the PowerShell command: between "-LiteralPath '" and "';", quotes undoubled.
    fs::path installerPath() const {
        // Relies on the signature check being the first program run and on its command being the
        // last argument. With no run recorded, at() throws.
        const std::string& command = calls.at(0).args.back();
        // The 14 is the length of "-LiteralPath '", so the path starts just after the opening
        // quote.
        auto from = command.find("-LiteralPath '") + 14;
        auto quoted = command.substr(from, command.find("';if(") - from);
        std::string path;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            path += quoted[i];
            // Keeps the first quote of a pair and steps over the second: "kassir''s files" becomes
            // "kassir's files".
            if (quoted[i] == '\'')
                ++i;
        }
        return path;
    }
};

// A NUL byte early on, as in a real executable: the download must keep every byte.
const std::string setupBody = std::string("MZ\x90\x00", 4) + " bootstrapper";

class installerTest : public testing::Test {
  protected:
    // The routes cover a plain download, a redirect to it, a refusal and a body of 70,000,000
    // bytes, more than the 64 MiB that the installer keeps. A path not listed, such as /nowhere,
    // is answered with 404.
    localHttpServer server{{
        {"/setup.exe", {"HTTP/1.1 200 OK", setupBody}},
        {"/moved", {"HTTP/1.1 302 Found\r\nLocation: /setup.exe", "moved"}},
        {"/forbidden", {"HTTP/1.1 403 Forbidden", "no"}},
        {"/huge", {"HTTP/1.1 200 OK", "", 70'000'000, 'z'}},
    }};
    fakeRegistry registry;
    fakeProcesses processes;
    std::vector<std::string> logged;
    // The process id keeps test programs that run at the same time out of each other's folder,
    // which matters because the tests expect it to be empty at the end. The spaces in the name
    // also go through the PowerShell command.
    fs::path tempRoot =
        fs::temp_directory_path() / ("tormo installer test " + std::to_string(getpid()));

    void SetUp() override { fs::create_directories(tempRoot); }
    void TearDown() override { fs::remove_all(tempRoot); }

    // Reads tempRoot at the time of the call, so a test that changes the folder must do so first.
    // The log callback holds this, so the installer must not outlive the fixture.
    webView2Installer installerFor(const std::string& path) {
        return webView2Installer(installerSetup{
            .registry = registry,
            .processes = processes,
            .bootstrapperUrl = server.url(path),
            .tempRoot = tempRoot,
            .log = [this](std::string_view line) { logged.emplace_back(line); },
        });
    }
    bool tempRootEmpty() const { return fs::is_empty(tempRoot); }
};

TEST(webview2Available, readsTheThreeLocationsInOrder) {
    struct row {
        const char* name;
        std::map<std::tuple<registryRoot, std::string, std::string>, std::string> values;
        bool installed;
    };
    const std::vector<row> rows = {
        {"nothing registered", {}, false},
        {"zero version first, real version per user",
         {{{registryRoot::localMachine, clients32, "pv"}, "0.0.0.0"},
          {{registryRoot::currentUser, clientsUser, "pv"}, "120.0.2210.91"}},
         true},
        {"empty everywhere",
         {{{registryRoot::localMachine, clients32, "pv"}, ""},
          {{registryRoot::localMachine, clients64, "pv"}, ""},
          {{registryRoot::currentUser, clientsUser, "pv"}, ""}},
         false},
        {"key without pv", {{{registryRoot::localMachine, clients64, "name"}, "x"}}, false},
        {"native machine view", {{{registryRoot::localMachine, clients64, "pv"}, "1.2.3.4"}}, true},
        {"per-user key under the machine root does not count",
         {{{registryRoot::localMachine, clientsUser, "pv"}, "1.2.3.4"}},
         false},
    };
    for (const auto& r : rows) {
        fakeRegistry registry;
        registry.values = r.values;
        EXPECT_EQ(webview2Available(registry), r.installed) << r.name;
    }
}

TEST(versionAtLeast, comparesDottedNumbersNotText) {
    struct row {
        const char* version;
        const char* minimum;
        bool atLeast;
    };
    const row rows[] = {
        {"120.0.2210.91", "86.0.616.0", true},
        {"86.0.616.0", "86.0.616.0", true},
        {"86.0.615.99", "86.0.616.0", false},
        {"100.0.0.0", "86.0.616.0", true}, // as text "100" sorts before "86"
        {"86", "86.0.616.0", false},
        {"87", "86.0.616.0", true},
        {"", "86.0.616.0", false},
        {"Application", "86.0.616.0", false},
        {"120.0..1", "86.0.616.0", false},
        {"120.0.1.", "86.0.616.0", false},
        {"-1.0", "86.0.616.0", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(versionAtLeast(r.version, r.minimum), r.atLeast) << r.version;
}

TEST(findInstalledRuntime, perUserFirstThenPerMachineWithAMinimumVersion) {
    constexpr auto stateUser =
        R"(Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
    constexpr auto state32 =
        R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
    constexpr auto state64 =
        R"(SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
    constexpr auto userFolder =
        R"(C:\Users\kassir\AppData\Local\Microsoft\EdgeWebView\Application\121.0.1.2)";
    constexpr auto machineFolder =
        R"(C:\Program Files (x86)\Microsoft\EdgeWebView\Application\120.0.2210.91)";
    using values = std::map<std::tuple<registryRoot, std::string, std::string>, std::string>;
    struct row {
        const char* name;
        values registered;
        std::optional<std::string> version; // of the runtime found, or none
    };
    const std::vector<row> rows = {
        {"nothing registered", {}, std::nullopt},
        {"per user and per machine: the user's",
         {{{registryRoot::currentUser, stateUser, "EBWebView"}, userFolder},
          {{registryRoot::localMachine, state32, "EBWebView"}, machineFolder}},
         "121.0.1.2"},
        {"per machine, 32-bit view",
         {{{registryRoot::localMachine, state32, "EBWebView"}, machineFolder}},
         "120.0.2210.91"},
        {"per machine, native view, with a closing separator",
         {{{registryRoot::localMachine, state64, "EBWebView"}, std::string(machineFolder) + "\\"}},
         "120.0.2210.91"},
        {"a user's runtime older than the minimum is passed over",
         {{{registryRoot::currentUser, stateUser, "EBWebView"},
           R"(C:\Users\kassir\EdgeWebView\Application\80.0.1.0)"},
          {{registryRoot::localMachine, state32, "EBWebView"}, machineFolder}},
         "120.0.2210.91"},
        {"a folder that names no version",
         {{{registryRoot::currentUser, stateUser, "EBWebView"}, R"(C:\EdgeWebView\Application)"}},
         std::nullopt},
        {"an empty value",
         {{{registryRoot::currentUser, stateUser, "EBWebView"}, ""}},
         std::nullopt},
        {"the version key alone gives no folder",
         {{{registryRoot::currentUser, clientsUser, "pv"}, "120.0.2210.91"}},
         std::nullopt},
    };
    for (const auto& r : rows) {
        fakeRegistry registry;
        registry.values = r.registered;
        auto found = findInstalledRuntime(registry);
        // Once both sides agree on whether there is a runtime, the version can be read from the
        // row without a further check. A mismatch ends the whole test, not just this row.
        ASSERT_EQ(found.has_value(), r.version.has_value()) << r.name;
        if (!found)
            continue;
        EXPECT_EQ(found->version, *r.version) << r.name;
        // Also holds for the row whose registered folder ends in a separator, so the separator has
        // to be gone from the folder returned.
        EXPECT_TRUE(utf8Of(found->folder).ends_with(*r.version)) << r.name;
        const auto library = runtimeLibraryPath(*found);
        EXPECT_EQ(library.filename(), "EmbeddedBrowserWebView.dll");
        EXPECT_EQ(library.parent_path().filename(), "x64");
        // One folder lies between the runtime's folder and x64. Its name is not checked here.
        EXPECT_EQ(library.parent_path().parent_path().parent_path(), found->folder);
    }
}

// Inside a single-quoted PowerShell string a quote is written twice; a lone one in O'Neil would
// end the path early. The command exits with 0 only if the signature is valid and its subject
// names Microsoft Corporation. installerPath() in the process fake searches for parts of this
// text, so a change to the command may need a change there too.
TEST(signatureCheckCommand, doublesSingleQuotes) {
    EXPECT_EQ(signatureCheckCommand(
                  R"(C:\Users\O'Neil\Temp\tq-webview2-1\MicrosoftEdgeWebview2Setup.exe)"),
              "$s=Get-AuthenticodeSignature -LiteralPath "
              "'C:\\Users\\O''Neil\\Temp\\tq-webview2-1\\MicrosoftEdgeWebview2Setup.exe';"
              "if($s.Status -eq 'Valid' -and $s.SignerCertificate.Subject -match "
              "'O=Microsoft Corporation'){exit 0};exit 1");
}

// The registry is asked before anything else, so with a runtime present there is no download, no
// program run and no log line.
TEST_F(installerTest, presentRuntimeNeedsNothing) {
    registry.install("120.0.2210.91");
    EXPECT_TRUE(installerFor("/setup.exe").ensure());
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(processes.calls.empty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(installerTest, downloadsChecksAndRunsTheBootstrapper) {
    tempRoot /= "kassir's files"; // a quote in the folder must survive the PowerShell command
    fs::create_directories(tempRoot);
    // The installer's exit status does not put a runtime in the registry, so the hook does, as a
    // real installation would.
    processes.duringInstall = [&] { registry.install("120.0.2210.91"); };
    // /moved answers with a redirect and the body "moved". The size and first bytes checked below
    // show that the redirect was followed and its own body was not saved.
    EXPECT_TRUE(installerFor("/moved").ensure());

    ASSERT_EQ(processes.calls.size(), 2u);
    const auto& check = processes.calls[0];
    EXPECT_EQ(check.program, powerShellProgram());
    ASSERT_EQ(check.args.size(), 6u);
    // The last of the six arguments is the command itself, which holds a path that differs from
    // run to run, so only the first five are compared as a whole.
    EXPECT_EQ(std::vector<std::string>(check.args.begin(), check.args.end() - 1),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                        "Bypass", "-Command"}));
    EXPECT_NE(check.args[5].find("kassir''s files"), std::string::npos);
    // These eight bytes include the NUL at index 3, so a download handled as a C string would
    // differ here.
    EXPECT_EQ(processes.checkedFileStart, setupBody.substr(0, 8));
    EXPECT_EQ(processes.checkedFileSize, setupBody.size());

    const fs::path installer = processes.installerPath();
    EXPECT_EQ(installer.filename(), "MicrosoftEdgeWebview2Setup.exe");
    // The bootstrapper gets a folder of its own below tempRoot, and removing that folder is what
    // leaves tempRoot empty at the end.
    EXPECT_EQ(installer.parent_path().parent_path(), tempRoot);
    EXPECT_TRUE(installer.parent_path().filename().string().starts_with("tq-webview2-"));
    EXPECT_EQ(processes.calls[1].program, installer.string());
    EXPECT_EQ(processes.calls[1].args, (std::vector<std::string>{"/silent", "/install"}));
    // Both runs share the installation's ten-minute limit.
    EXPECT_GT(processes.calls[1].timeLeft, 590s);
    // The upper bound is the full limit; the lower one allows ten seconds for what comes before
    // this run.
    EXPECT_LE(processes.calls[1].timeLeft, 600s);

    EXPECT_EQ(logged, (std::vector<std::string>{"WebView2 Runtime o'rnatilmoqda…",
                                                "WebView2 Runtime o'rnatildi"}));
    EXPECT_TRUE(tempRootEmpty());
}

// The number of runs shows how far each attempt got: 0 when the download failed, 1 when the
// signature was refused, 2 when the bootstrapper ran. The line that announces the installation
// appears only after the signature check has passed. In the last row the runtime is in the
// registry despite exit status 1, and the registry decides.
TEST_F(installerTest, failuresAreLoggedOnceAndLeaveNothingBehind) {
    struct row {
        const char* name;
        const char* path;
        int signatureExit;
        int installerExit;
        bool installedDuringRun;
        bool result;
        std::vector<std::string> log;
        std::size_t runs;
    };
    const std::vector<row> rows = {
        {"forbidden download",
         "/forbidden",
         0,
         0,
         false,
         false,
         {"WebView2 o'rnatilmadi: yuklab bo'lmadi: 403 Forbidden"},
         0},
        {"missing download",
         "/nowhere",
         0,
         0,
         false,
         false,
         {"WebView2 o'rnatilmadi: yuklab bo'lmadi: 404 Not Found"},
         0},
        {"unsigned bootstrapper",
         "/setup.exe",
         1,
         0,
         false,
         false,
         {"WebView2 o'rnatilmadi: bootstrapper imzosi Microsoft'niki emas"},
         1},
        {"installer fails",
         "/setup.exe",
         0,
         1,
         false,
         false,
         {"WebView2 Runtime o'rnatilmoqda…", "WebView2 o'rnatilmadi: exit status 1"},
         2},
        {"installer fails but the runtime arrived",
         "/setup.exe",
         0,
         1,
         true,
         true,
         {"WebView2 Runtime o'rnatilmoqda…", "WebView2 Runtime o'rnatildi"},
         2},
    };
    for (const auto& r : rows) {
        registry.values.clear();
        // Drops the calls and the hook of the row before. The exit codes are set afterwards, since
        // this resets them to 0 as well.
        processes = fakeProcesses{};
        processes.signatureExit = r.signatureExit;
        processes.installerExit = r.installerExit;
        if (r.installedDuringRun)
            processes.duringInstall = [&] { registry.install("1.0.0.1"); };
        logged.clear();
        // Each row needs a new installer, because one that has failed does not try again.
        EXPECT_EQ(installerFor(r.path).ensure(), r.result) << r.name;
        EXPECT_EQ(logged, r.log) << r.name;
        EXPECT_EQ(processes.calls.size(), r.runs) << r.name;
        EXPECT_TRUE(tempRootEmpty()) << r.name;
    }
}

// Reaching the cap is not an error by itself: the first 67,108,864 of the 70,000,000 bytes are
// kept and go on to the signature check, which refuses them. The fake does not judge the file, so
// the refusal is set by hand.
TEST_F(installerTest, oversizeBodyIsCutAtTheCapAndFailsTheCheck) {
    processes.signatureExit = 1; // a cut file carries no valid signature
    EXPECT_FALSE(installerFor("/huge").ensure());
    EXPECT_EQ(processes.checkedFileSize, 64u * 1024 * 1024);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "WebView2 o'rnatilmadi: bootstrapper imzosi Microsoft'niki emas"}));
}

// The attempt is remembered in the installer object, so this test keeps one object for all its
// calls. The second call fails without a request or a log line, but the registry is still asked
// each time.
TEST_F(installerTest, attemptsOncePerProcess) {
    auto installer = installerFor("/forbidden");
    EXPECT_FALSE(installer.ensure());
    EXPECT_FALSE(installer.ensure());
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(logged.size(), 1u);
    // A runtime installed meanwhile by someone else is still found.
    registry.install("1.0.0.1");
    EXPECT_TRUE(installer.ensure());
}

TEST_F(installerTest, unusableTemporaryFolderIsReported) {
    // This folder is not created, so the installer cannot make its own folder inside it. That step
    // comes before the download, hence no request at all.
    tempRoot /= "missing";
    EXPECT_FALSE(installerFor("/setup.exe").ensure());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("WebView2 o'rnatilmadi: mkdir ")) << logged[0];
    EXPECT_EQ(server.requests(), 0);
    // Points back at the folder that SetUp made, so that TearDown removes it.
    tempRoot = tempRoot.parent_path();
}

TEST_F(installerTest, unreachableServerIsATransportError) {
    // Nothing is expected to listen on port 1, so the connection itself fails and there is no HTTP
    // status to report. The log names the address instead, and the text after it is left unchecked
    // because it depends on the system.
    const std::string closedPort = "http://127.0.0.1:1/setup.exe";
    webView2Installer installer(installerSetup{
        .registry = registry,
        .processes = processes,
        .bootstrapperUrl = closedPort,
        .tempRoot = tempRoot,
        .log = [this](std::string_view line) { logged.emplace_back(line); },
    });
    EXPECT_FALSE(installer.ensure());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("WebView2 o'rnatilmadi: Get \"" + closedPort + "\": "))
        << logged[0];
    EXPECT_TRUE(tempRootEmpty());
}

} // namespace
