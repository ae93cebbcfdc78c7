#pragma once
#include "err_string.hpp"
#include "platform/deadline.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr std::chrono::seconds downloadTimeLimit{180};
// A longer body is cut at this size without an error; a cut installer then fails its
// signature check.
inline constexpr std::uint64_t downloadSizeCap = 64ull * 1024 * 1024;

// Downloads `url` into `destination` (created or truncated) when the final answer, after
// redirects, is 200; otherwise the error "yuklab bo'lmadi: " and the status line.
result<> downloadFile(deadline until, const std::string& url,
                      const std::filesystem::path& destination);
