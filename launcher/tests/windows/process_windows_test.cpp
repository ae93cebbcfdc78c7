// Child processes on Windows: exit codes, arguments as the child sees them, and deadlines that
// end the child together with everything it started.
#include "platform/process.hpp"
#include "windows/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(win32ProcessRunner, reportsHowTheChildEnded) {
    auto& runner = systemProcessRunner();
    const std::string child = utf8(testChild());
    EXPECT_TRUE(succeeded(runner.runHidden(child, {"exit", "0"}, deadlineIn(30s))));

    auto three = runner.runHidden(child, {"exit", "3"}, deadlineIn(30s));
    ASSERT_TRUE(three) << three.error().text; // it ran to its end
    EXPECT_EQ(*three, 3);

    auto missing = runner.runHidden("tormo-no-such-program.exe", {}, deadlineIn(30s));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("tormo-no-such-program.exe"), std::string::npos);
}

TEST(win32ProcessRunner, argumentsArriveAsTheyWereGiven) {
    scratchFolder folder("tormo-args-");
    const auto record = folder.path() / L"args.txt";
    // Blanks, quotes, backslashes in front of quotes and at the end, empty words, Cyrillic.
    const std::vector<std::string> words{
        "plain",        "two words", R"(say "hi")", R"(C:\Program Files\)", R"(back\\"slash)", "",
        "Кассир Ўзбек", R"(a\\b)",   R"(\")",
    };
    std::vector<std::string> args{"args", utf8(record)};
    args.insert(args.end(), words.begin(), words.end());
    // The program's own path has a blank in it too.
    const auto spaced = folder.path() / L"test child.exe";
    std::filesystem::copy_file(testChild(), spaced);
    ASSERT_TRUE(succeeded(systemProcessRunner().runHidden(utf8(spaced), args, deadlineIn(30s))));
    EXPECT_EQ(linesOf(record), words);
}

TEST(win32ProcessRunner, theDeadlineEndsTheChildAndWhatItStarted) {
    scratchFolder folder("tormo-family-");
    const auto pidFile = folder.path() / L"grandchild.txt";
    const auto started = std::chrono::steady_clock::now();
    auto run = systemProcessRunner().runHidden(utf8(testChild()), {"family", utf8(pidFile)},
                                               deadlineIn(3s));
    EXPECT_FALSE(run); // killed
    EXPECT_NE(run.error().text.find("killed"), std::string::npos) << run.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 50s); // not the child's own 60 s

    auto lines = linesOf(pidFile);
    ASSERT_EQ(lines.size(), 1u) << "the child did not start its own child in time";
    HANDLE grandchild =
        OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(lines.front())));
    if (grandchild != nullptr) { // still known: it must be ending or ended, not sleeping on
        EXPECT_EQ(WaitForSingleObject(grandchild, 10000), WAIT_OBJECT_0);
        CloseHandle(grandchild);
    }
}

} // namespace
