// Small pure pieces of the window layer: centring, Windows command lines and the pace of
// mending a dead view.
#include "platform/heal_pacer.hpp"
#include "platform/window_geometry.hpp"
#include "platform/windows/command_line.hpp"

#include <gtest/gtest.h>

namespace {

// One pacer lives through the whole table, so each row depends on the state the rows above it
// left; inserting or reordering rows changes the expected waits. failed() gives the time to wait
// before mending, or nothing while a mend is already due, and healed() records when the mend ran.
TEST(healPacer, mendsAtOnceThenAtMostOncePerTenSeconds) {
    using namespace std::chrono_literals;
    healPacer pacer;
    // Times are handed to the pacer rather than read from the clock, so ten-second gaps are tested
    // without sleeping.
    const auto start = healPacer::clock::time_point{} + 1000s;
    struct step {
        const char* what;
        std::chrono::seconds at;
        bool failure; // a failure reported, or else the mend running
        std::optional<std::chrono::seconds> wait;
    };
    const step steps[] = {
        {"first failure: at once", 0s, true, 0s},
        {"a second failure before the mend ran adds nothing", 0s, true, std::nullopt},
        {"", 0s, false, std::nullopt},
        {"three seconds later: waits for the rest of the ten", 3s, true, 7s},
        {"another while that one waits adds nothing", 5s, true, std::nullopt},
        {"", 10s, false, std::nullopt},
        {"exactly ten seconds after a mend: at once", 20s, true, 0s},
        {"", 20s, false, std::nullopt},
        {"long after: at once", 300s, true, 0s},
    };
    for (const auto& s : steps) {
        if (!s.failure) {
            pacer.healed(start + s.at);
            continue;
        }
        auto wait = pacer.failed(start + s.at);
        // Stops the test on a mismatch, since the wait is read below and later rows build on this
        // one.
        ASSERT_EQ(wait.has_value(), s.wait.has_value()) << s.what;
        if (wait) {
            EXPECT_EQ(*wait, *s.wait) << s.what;
        }
    }
}

TEST(centredOrigin, floorsHalfTheSpareRoom) {
    struct row {
        int screenWidth, screenHeight, left, top;
    };
    // Worked through for a 1366 by 820 window: 1920 - 1366 = 554, half is 277. For 1279 the spare
    // is -87 and half is -43.5, which must become -44, whereas plain integer division would give
    // -43.
    const row rows[] = {
        {1920, 1080, 277, 130}, {1366, 820, 0, 0}, {1280, 720, -43, -50},
        {1279, 719, -44, -51}, // odd negative spare rounds down, not toward zero
        {1367, 821, 0, 0},
    };
    for (const auto& r : rows) {
        auto origin = centredOrigin(r.screenWidth, r.screenHeight, 1366, 820);
        EXPECT_EQ(origin.left, r.left) << r.screenWidth;
        EXPECT_EQ(origin.top, r.top) << r.screenHeight;
    }
}

TEST(windowsCommandLine, quotesWhatTheParserWouldSplit) {
    struct row {
        std::vector<std::string> args;
        std::string line;
    };
    // Backslashes are doubled only in front of a quote. Two backslashes and a quote inside an
    // argument become five backslashes and a quote, and a trailing backslash is doubled so that it
    // does not escape the closing quote.
    const row rows[] = {
        {{"/silent", "/install"}, "prog /silent /install"},
        {{""}, "prog \"\""},
        {{"a b"}, "prog \"a b\""},
        {{"say \"hi\""}, "prog \"say \\\"hi\\\"\""},
        {{"C:\\dir with space\\"}, "prog \"C:\\dir with space\\\\\""},
        {{"C:\\plain\\path"}, "prog C:\\plain\\path"},
        {{"a\\\\\"b"}, "prog \"a\\\\\\\\\\\"b\""},
        {{"$s=Get-AuthenticodeSignature -LiteralPath 'x';exit 1"},
         "prog \"$s=Get-AuthenticodeSignature -LiteralPath 'x';exit 1\""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(windowsCommandLine("prog", r.args), r.line) << r.args[0];
    // The program path is quoted by the same need, and an empty argument list adds no trailing
    // blank.
    EXPECT_EQ(windowsCommandLine(R"(C:\Temp dir\setup.exe)", {}), R"("C:\Temp dir\setup.exe")");
}

} // namespace
