#pragma once
// Helpers of the Windows platform suite.
#include "platform/windows/utf16.hpp"

#include <filesystem>
#include <random>
#include <string>
#include <windows.h>

// test_child.exe, built beside this suite.
inline std::filesystem::path testChild() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).parent_path() / L"test_child.exe";
}

inline std::string utf8(const std::filesystem::path& path) {
    return narrow(path.wstring());
}

// A name no earlier run left behind.
inline std::string uniqueName(const std::string& prefix) {
    return prefix + std::to_string(std::random_device{}());
}

// A folder of its own under the temporary directory, removed with everything in it at the end.
class scratchFolder {
  public:
    explicit scratchFolder(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / widen(uniqueName(prefix))) {
        std::filesystem::create_directories(path_);
    }
    ~scratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
