#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The launcher keeps text in UTF-8. A path built from a plain std::string would be read in the
// system's code page on Windows (Cyrillic folder names would break), so paths cross over here.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
