// Text that crosses into Windows: the web view's data folder from LOCALAPPDATA, and the web
// folder named by TORMO_WEB_DIR, with letters outside the system's code page.
#include "platform/environment.hpp"
#include "platform/web_view.hpp"
#include "ui/files/frontend.hpp"
#include "windows/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Sets a user folder with Cyrillic letters, then removes the variable: the first path must keep
// those letters, the second must be relative with no folder in front.
TEST(webViewDataFolder, underLocalAppDataOrRelative) {
    const auto saved = getEnv("LOCALAPPDATA");
    setEnv("LOCALAPPDATA", "C:\\Users\\Кассир\\AppData\\Local");
    EXPECT_EQ(webViewDataFolder().wstring(), L"C:\\Users\\Кассир\\AppData\\Local\\Tormo\\WebView2");
    unsetEnv("LOCALAPPDATA");
    EXPECT_EQ(webViewDataFolder().wstring(), L"Tormo\\WebView2");
    // The variable is already unset here, so a value is put back only when there was one before
    // the test.
    if (saved)
        setEnv("LOCALAPPDATA", *saved);
}

class cyrillicWebFolder : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root / L"assets");
        std::ofstream(root / L"index.html", std::ios::binary) << "<body>Касса</body>";
        std::ofstream(root / L"assets" / L"app.js", std::ios::binary) << "run()";
        setEnv("TORMO_WEB_DIR", utf8(root));
    }
    void TearDown() override { unsetEnv("TORMO_WEB_DIR"); }
    scratchFolder folder{"tormo-web-"};
    // Built from folder.path(), so folder must stay declared above it: members are initialised in
    // the order of declaration.
    std::filesystem::path root = folder.path() / L"Веб папка";
};

fileAnswer get(const fileTree& tree, const std::string& path) {
    fileRequest request;
    request.method = "GET";
    request.path = path;
    // Gives an empty value for every header name, so the answer depends on the method and path
    // alone.
    request.header = [](std::string_view) { return std::string_view(); };
    return frontendAnswer(tree, request);
}

TEST_F(cyrillicWebFolder, servesItsFiles) {
    auto tree = chooseWebTree();
    EXPECT_EQ(get(*tree, "/assets/app.js").body(), "run()");
    // The page is not the file's bytes as they stand: the heartbeat script is expected just before
    // the closing body tag.
    EXPECT_EQ(get(*tree, "/").body(), "<body>Касса" + std::string(heartbeatScript) + "</body>");
}

TEST_F(cyrillicWebFolder, namesThatReachPastItsFilesGetThePage) {
    auto tree = chooseWebTree();
    const std::string thePage = "<body>Касса" + std::string(heartbeatScript) + "</body>";
    // A file that really exists beside the web folder. Forward slashes keep the name from being
    // refused merely for a backslash, so what is tried is an absolute path joined to the root.
    const std::string elsewhere = narrow((folder.path() / L"secret.txt").generic_wstring());
    std::ofstream(folder.path() / L"secret.txt") << "secret";
    for (const std::string& path :
         {"/" + elsewhere, std::string("/assets/app.js::$DATA"), std::string("/assets/app.js."),
          std::string("/nul"), std::string("/com1.js"), std::string("/con")})
        EXPECT_EQ(get(*tree, path).body(), thePage) << path;
}

} // namespace
