/*
 * Runs the rotating log on real files in a temporary folder and compares their contents byte for
 * byte. The tests cover appending, moving full files aside, a single line over the limit and a
 * folder that cannot be made.
 */
#include "log_file.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as written. A missing file reads as an empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RotatingLogFile : public testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("tormo-log-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left. The folder is not created here, so the log has
        // to make it.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(RotatingLogFile, MakesItsFolderAndAppendsAcrossRuns) {
    const auto file = folder / "logs" / "tormo.log";
    // The temporary object is gone at the semicolon, so the next line starts on an existing file.
    rotatingLogFile(file).append("first\n");
    rotatingLogFile(file).append("second\n"); // a later run of the station
    EXPECT_EQ(contents(file), "first\nsecond\n");
}

TEST_F(RotatingLogFile, MovesAsideBeforeTheLimitAndKeepsFiveFiles) {
    const auto file = folder / "tormo.log";
    // Lines of 10 bytes into files of at most 25: two lines a file.
    rotatingLogFile log(file, 25, 5);
    for (int n = 0; n < 14; ++n)
        log.append("line " + std::string(n < 10 ? "0" : "") + std::to_string(n) + "..\n");
    EXPECT_EQ(contents(file), "line 12..\nline 13..\n");
    EXPECT_EQ(contents(folder / "tormo.log.1"), "line 10..\nline 11..\n");
    EXPECT_EQ(contents(folder / "tormo.log.2"), "line 08..\nline 09..\n");
    EXPECT_EQ(contents(folder / "tormo.log.4"), "line 04..\nline 05..\n");
    EXPECT_FALSE(fs::exists(folder / "tormo.log.5")) << "more than five files kept";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_LE(fs::file_size(entry.path()), 25u) << entry.path();
}

TEST_F(RotatingLogFile, ALineLongerThanTheLimitStillGetsWritten) {
    const auto file = folder / "tormo.log";
    // Both lines exceed 8 bytes. Each is written whole to a file of its own, not cut or dropped.
    rotatingLogFile log(file, 8, 5);
    log.append("a long line\n");
    log.append("another long line\n");
    EXPECT_EQ(contents(file), "another long line\n");
    EXPECT_EQ(contents(folder / "tormo.log.1"), "a long line\n");
}

TEST_F(RotatingLogFile, AnUnwritableFolderIsSkippedQuietly) {
    fs::create_directories(folder);
    std::ofstream(folder / "blocker") << "a file where the folder should be";
    rotatingLogFile log(folder / "blocker" / "tormo.log");
    log.append("nowhere to go\n"); // must neither throw nor end the process
    EXPECT_FALSE(fs::exists(folder / "blocker" / "tormo.log"));
}

} // namespace
