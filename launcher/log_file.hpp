#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

// A log file that is kept: lines are appended, and when the next line would take the file
// past its size limit it is moved aside first (tormo.log becomes tormo.log.1, .1 becomes .2
// and so on), keeping `files` files in all, the newest being the file itself.
class rotatingLogFile {
  public:
    static constexpr std::uintmax_t defaultLimit = std::uintmax_t{1024} * 1024;
    static constexpr int defaultFiles = 5;

    explicit rotatingLogFile(std::filesystem::path file, std::uintmax_t limit = defaultLimit,
                             int files = defaultFiles);

    // Writes one whole line; a file that cannot be written is skipped without a word (there is
    // nowhere left to report it).
    void append(std::string_view line);

  private:
    std::filesystem::path numbered(int number) const;
    void rotate();

    std::filesystem::path file_;
    std::uintmax_t limit_;
    int files_;
};

// Where this station keeps its log, if it keeps one besides standard error: on Windows
// LOCALAPPDATA\Tormo\logs\tormo.log (a program started from a shortcut has no standard error
// to see); elsewhere nothing.
std::filesystem::path stationLogFile();
