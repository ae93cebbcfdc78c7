// The registry reader on the real Windows registry, and the runtime look-up over it.
#include "platform/registry.hpp"
#include "window/runtime_installer.hpp"
#include "windows/test_support.hpp"

#include <gtest/gtest.h>

namespace {

// Name of the WebView2 Runtime's own key below each "Clients" key; its "pv" value holds the
// installed version.
const std::string runtimeClient = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Creates the key if it is not there yet and stores exactly the bytes given, so a test can write
// malformed values too. A failed ASSERT here leaves only this helper; the calling test records the
// failure and goes on.
void setValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
              const void* data, DWORD bytes) {
    ASSERT_EQ(RegSetKeyValueW(root, widen(key).c_str(), widen(name).c_str(), type, data, bytes),
              ERROR_SUCCESS);
}

void setText(HKEY root, const std::string& key, const std::string& name, const std::wstring& text,
             DWORD type = REG_SZ) {
    // The registry counts bytes and expects the terminating zero to be included: "abc" is stored
    // as 8 bytes.
    setValue(root, key, name, type, text.c_str(),
             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class registryTest : public testing::Test {
  protected:
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, widen(key).c_str()); }
    // The random part gives each test object its own key, so values left by an interrupted run
    // cannot affect the results.
    const std::string key = "Software\\TormoTest\\" + uniqueName("r");
};

TEST_F(registryTest, readsStringValuesOnly) {
    const std::wstring noTerminator = L"1.2.3.4";
    setText(HKEY_CURRENT_USER, key, "plain", L"120.0.2210.91");
    setText(HKEY_CURRENT_USER, key, "expand", L"%SystemRoot%", REG_EXPAND_SZ);
    setText(HKEY_CURRENT_USER, key, "empty", L"");
    setText(HKEY_CURRENT_USER, key, "cyrillic", L"Кассир");
    // Stores 7 characters as 14 bytes with no zero at the end, which the registry permits. The
    // reader must neither run past the data nor cut off the last character.
    setValue(HKEY_CURRENT_USER, key, "unterminated", REG_SZ, noTerminator.data(),
             static_cast<DWORD>(noTerminator.size() * sizeof(wchar_t)));
    DWORD number = 7;
    setValue(HKEY_CURRENT_USER, key, "number", REG_DWORD, &number, sizeof number);

    // An empty text and a missing value are different answers: "" against nullopt. A DWORD exists
    // but counts as no string, and %SystemRoot% comes back unexpanded.
    struct row {
        std::string name;
        std::optional<std::string> value;
    } rows[] = {
        {"plain", "120.0.2210.91"}, {"expand", "%SystemRoot%"},  {"empty", ""},
        {"cyrillic", "Кассир"},     {"unterminated", "1.2.3.4"}, {"number", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(systemRegistry().readString(registryRoot::currentUser, key, r.name), r.value)
            << r.name;
    EXPECT_EQ(systemRegistry().readString(registryRoot::currentUser, key + "\\none", "plain"),
              std::nullopt);
}

// The runtime's own keys, as the installed runtime or the bootstrapper leave them.
class runtimeKeysTest : public testing::Test {
  protected:
    // Clearing beforehand matters as well: a runtime already registered on the machine would make
    // the first expectation fail. These are the runtime's real keys, and their former contents are
    // not put back.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        // The pair is copied on purpose, so appending to path leaves the shared table unchanged.
        for (auto [root, path] : locations) {
            path += "\\";
            path += runtimeClient;
            RegDeleteTreeW(root, widen(path).c_str());
        }
    }
    static inline const std::pair<HKEY, const char*> machine32{
        HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients"};
    static inline const std::pair<HKEY, const char*> user{
        HKEY_CURRENT_USER, "Software\\Microsoft\\EdgeUpdate\\Clients"};
    // Built from the two pairs above, so it must stay below them to be initialized after them.
    static inline const std::pair<HKEY, std::string> locations[] = {
        {machine32.first, machine32.second},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients"},
        {user.first, user.second},
    };
};

// The steps build on each other: every state without a real version is tried first, and the one
// real version comes last.
TEST_F(runtimeKeysTest, aRealVersionInAnyLocationCounts) {
    EXPECT_FALSE(webview2Available(systemRegistry()));
    setText(user.first, std::string(user.second) + "\\" + runtimeClient, "pv", L"");
    EXPECT_FALSE(webview2Available(systemRegistry()));
    // A key without "pv" says nothing either.
    setText(user.first, std::string(user.second) + "\\" + runtimeClient, "name", L"x");
    RegDeleteKeyValueW(user.first, widen(std::string(user.second) + "\\" + runtimeClient).c_str(),
                       L"pv");
    EXPECT_FALSE(webview2Available(systemRegistry()));

    setText(machine32.first, std::string(machine32.second) + "\\" + runtimeClient, "pv",
            L"0.0.0.0");
    EXPECT_FALSE(webview2Available(systemRegistry()));
    setText(user.first, std::string(user.second) + "\\" + runtimeClient, "pv", L"120.0.2210.91");
    EXPECT_TRUE(webview2Available(systemRegistry()));
}

} // namespace
