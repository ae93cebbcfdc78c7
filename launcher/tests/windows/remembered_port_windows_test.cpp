// The remembered UI port under %LOCALAPPDATA%, in a profile folder outside the system's code page,
// written again over the last one (the rename replaces the old file).
#include "platform/environment.hpp"
#include "platform/state_folder.hpp"
#include "remembered_port.hpp"
#include "windows/test_support.hpp"

#include <gtest/gtest.h>

namespace {

TEST(rememberedPort, keptUnderLocalAppDataAndWrittenOverTheLastOne) {
    const auto saved = getEnv("LOCALAPPDATA");
    scratchFolder folder{"tormo-state-"};
    const auto profile = folder.path() / L"Кассир";
    setEnv("LOCALAPPDATA", utf8(profile));
    EXPECT_EQ(stationStateFolder(), profile / L"Tormo");
    const auto file = rememberedPortFile();
    EXPECT_EQ(file, profile / L"Tormo" / L"ui-port");
    for (int port : {41234, 8123}) {
        ASSERT_TRUE(rememberPort(file, port));
        EXPECT_EQ(readRememberedPort(file), port);
    }
    unsetEnv("LOCALAPPDATA");
    EXPECT_TRUE(stationStateFolder().empty());
    if (saved)
        setEnv("LOCALAPPDATA", *saved);
}

} // namespace
