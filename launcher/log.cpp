#include "log.hpp"

#include "log_file.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::tm localCalendar(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

// The station's kept log, made on the first line; nothing where the station keeps none.
rotatingLogFile* keptLog() {
    static const std::unique_ptr<rotatingLogFile> log = []() -> std::unique_ptr<rotatingLogFile> {
        auto file = stationLogFile();
        if (file.empty())
            return nullptr;
        return std::make_unique<rotatingLogFile>(file);
    }();
    return log.get();
}

} // namespace

void logLine(std::string_view message) {
    const std::tm local = localCalendar(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    std::string line(stamp);
    line.append(message);
    if (line.back() != '\n')
        line.push_back('\n');
    // Lines come from the main thread and the UI server's threads; each is written whole.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    // One write per line, flushed at once: where standard error is a file, the Windows C
    // runtime would otherwise hold the lines until the process ends.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (rotatingLogFile* kept = keptLog())
        kept->append(line);
}

void logLauncherLine(std::string_view message) {
    std::string line(launcherPrefix);
    line.append(message);
    logLine(line);
}
