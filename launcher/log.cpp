#include "log.hpp"

#include <cstdio>
#include <ctime>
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

} // namespace

void logLine(std::string_view message) {
    const std::tm local = localCalendar(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    std::string line(stamp);
    line.append(message);
    if (line.back() != '\n')
        line.push_back('\n');
    // One write per line, flushed at once: where standard error is a file, the Windows C
    // runtime would otherwise hold the lines until the process ends.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
