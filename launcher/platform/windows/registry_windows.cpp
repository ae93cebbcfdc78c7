/*
 * Reads text values from the registry and returns them as UTF-8, under the machine's root or the
 * current user's. Each call opens the key, reads and closes it again, so no handle outlives a
 * call. A key that does not open, a missing value and a value that is not text all give nullopt.
 */
#include "platform/registry.hpp"
#include "platform/windows/utf16.hpp"

#include <windows.h>

namespace {

class win32Registry final : public registryReader {
  public:
    std::optional<std::string> readString(registryRoot root, const std::string& keyPath,
                                          const std::string& name) override {
        HKEY base = root == registryRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        HKEY key = nullptr;
        // The 64-bit view: the per-machine keys of 32-bit programs are read under WOW6432Node.
        if (RegOpenKeyExW(base, widen(keyPath).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                          &key) != ERROR_SUCCESS)
            return std::nullopt;
        std::optional<std::string> value = readValue(key, widen(name));
        RegCloseKey(key);
        return value;
    }

  private:
    // The first query asks only for type and size, the second fetches the text. Variables in a
    // REG_EXPAND_SZ value stay unexpanded.
    static std::optional<std::string> readValue(HKEY key, const std::wstring& name) {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // One character is spare: a 4-byte value gets room for 3 characters, and bytes is then set
        // to 6 as the capacity.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // Stored strings may or may not carry their terminating zero.
        text.resize(bytes / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return narrow(text);
    }
};

} // namespace

registryReader& systemRegistry() {
    static win32Registry registry;
    return registry;
}
