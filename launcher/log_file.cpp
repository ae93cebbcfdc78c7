/*
 * Keeps a log within a size limit by checking the file before each line and shifting the numbered
 * files up when the line would not fit. The file is opened and closed again for each line, so
 * rotate never renames it while append holds it open. There is no locking here; callers must
 * serialise append.
 */
#include "log_file.hpp"

#include "platform/environment.hpp"
#include "utf8_path.hpp"

#include <fstream>
#include <system_error>

rotatingLogFile::rotatingLogFile(std::filesystem::path file, std::uintmax_t limit, int files)
    : file_(std::move(file)), limit_(limit), files_(files) {}

std::filesystem::path rotatingLogFile::numbered(int number) const {
    auto name = file_;
    name += "." + std::to_string(number);
    return name;
}

void rotatingLogFile::rotate() {
    std::error_code ignored;
    std::filesystem::remove(numbered(files_ - 1), ignored);
    // Highest number first, so no file is overwritten before it has moved: with five files, .3
    // becomes .4, then .2 becomes .3, then .1 becomes .2.
    for (int number = files_ - 2; number >= 1; --number)
        std::filesystem::rename(numbered(number), numbered(number + 1), ignored);
    std::filesystem::rename(file_, numbered(1), ignored);
}

void rotatingLogFile::append(std::string_view line) {
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(file_, failed);
    if (failed) {
        std::filesystem::create_directories(file_.parent_path(), failed);
    } else if (size > 0 && size + line.size() > limit_) {
        rotate();
    }
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

std::filesystem::path stationLogFile() {
#ifdef _WIN32
    auto folder = getEnv("LOCALAPPDATA");
    if (!folder || folder->empty())
        return {};
    return pathFromUtf8(*folder) / "Tormo" / "logs" / "tormo.log";
#else
    return {};
#endif
}
