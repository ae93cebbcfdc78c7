// The station's remembered UI port: reading and writing its file, and the start that prefers it.
#include "net_helpers.hpp"
#include "remembered_port.hpp"
#include "station_ui.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A temporary folder per test, so that no test touches the real user's remembered port.
class RememberedPort : public testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("tormo-port-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        file = folder / "state" / "ui-port";
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string fileText() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder, file;
    uiActivity activity;
};

std::string fallbackLine(int remembered, int taken) {
    return " tormo: UI porti 127.0.0.1:" + std::to_string(remembered) +
           " band — 127.0.0.1:" + std::to_string(taken) + " ishlatiladi\n";
}

TEST_F(RememberedPort, OnlyAWholePortInTheFileCounts) {
    EXPECT_EQ(readRememberedPort(file), std::nullopt) << "no file";
    const struct {
        std::string text;
        std::optional<int> port;
    } cases[] = {
        {"8123", 8123},
        {"8123\n", 8123},
        {"1\n", 1},
        {"65535", 65535},
        {"", {}},
        {"\n", {}},
        {"0", {}},
        {"65536", {}},
        {"99999", {}},
        {"-80", {}},
        {" 8123", {}},
        {"8123 ", {}},
        {"8123\n\n", {}},
        {"81a3", {}},
        {"8123\r\n", {}},
        {std::string(4096, '7'), {}},
        {std::string("80\0", 3), {}},
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(readRememberedPort(file), c.port) << '"' << c.text.substr(0, 20) << '"';
    }
    fs::remove(file);
    fs::create_directories(file); // a folder where the file should be: unreadable as a port
    EXPECT_EQ(readRememberedPort(file), std::nullopt);
}

TEST_F(RememberedPort, WritingReplacesTheFileWholeAndLeavesNothingBeside) {
    ASSERT_TRUE(rememberPort(file, 8123)) << "the folders are made as needed";
    EXPECT_EQ(fileText(), "8123\n");
    ASSERT_TRUE(rememberPort(file, 41000));
    EXPECT_EQ(readRememberedPort(file), 41000);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
    EXPECT_FALSE(rememberPort({}, 8123)) << "no state folder, nothing remembered";
}

TEST_F(RememberedPort, TheFirstStartIsRememberedAndTheNextComesBackOnIt) {
    int first = 0;
    {
        testing::internal::CaptureStderr();
        auto ui = startStationUI("http://127.0.0.1:9", file, activity);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(ui) << ui.error().text;
        first = ui->port();
        EXPECT_EQ(readRememberedPort(file), first);
    }
    auto again = startStationUI("http://127.0.0.1:9", file, activity);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(again->port(), first);
}

TEST_F(RememberedPort, ACorruptFileCountsAsNoneAndIsMended) {
    write("garbage\x01\xff");
    testing::internal::CaptureStderr();
    auto ui = startStationUI("http://127.0.0.1:9", file, activity);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ui) << ui.error().text;
    EXPECT_EQ(readRememberedPort(file), ui->port());
}

// Held by another program for good: the station moves to a port of its own from now on.
TEST_F(RememberedPort, APortTakenByAnotherProgramIsLeftWithOneLine) {
    fullListener other; // listening, and answering nothing
    write(std::to_string(other.port()) + "\n");
    testing::internal::CaptureStderr();
    auto ui = startStationUI("http://127.0.0.1:9", file, activity);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ui) << ui.error().text;
    EXPECT_NE(ui->port(), other.port());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(log.ends_with(fallbackLine(other.port(), ui->port()))) << log;
    EXPECT_EQ(readRememberedPort(file), ui->port());
}

// A second copy beside a running one starts on a port of its own and leaves the first one its
// port, in the file too, so that the first comes back on it next time.
TEST_F(RememberedPort, ASecondCopyTakesAnotherPortAndLeavesTheFirstItsOwn) {
    auto first = startStationUI("http://127.0.0.1:9", file, activity);
    ASSERT_TRUE(first) << first.error().text;
    testing::internal::CaptureStderr();
    auto second = startStationUI("http://127.0.0.1:9", file, activity);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_NE(second->port(), first->port());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(log.ends_with(fallbackLine(first->port(), second->port()))) << log;
    EXPECT_EQ(readRememberedPort(file), first->port());
}

} // namespace
