/*
 * Keeps one open window per key, with its start and a count of repeats. A new line first settles
 * the windows that have run out, then opens a window or adds to a count. Time comes in as an
 * argument and lines go back to the caller, so nothing here waits or writes.
 */
#include "ui/proxy/repeated_lines.hpp"

#include <cstdio>

std::vector<std::string> repeatedLines::note(const std::string& key, const std::string& line,
                                             clock::time_point now) {
    // Must come before the lookup: it erases a window that ended without repeats, so the same key
    // is fresh below and its line is written in full.
    std::vector<std::string> lines = due(now);
    auto [at, fresh] = open_.try_emplace(key, window{now, 0});
    if (fresh)
        lines.push_back(line);
    else
        ++at->second.repeats;
    return lines;
}

std::vector<std::string> repeatedLines::due(clock::time_point now) {
    std::vector<std::string> lines;
    for (auto at = open_.begin(); at != open_.end();) {
        window& open = at->second;
        if (now < open.start + window_) {
            ++at;
        } else if (open.repeats == 0) {
            at = open_.erase(at); // quiet for a whole window: the next one is written again
        } else {
            lines.push_back(summary(at->first, open.repeats));
            // The failure goes on: its next window counts from where this one ended.
            open = {open.start + window_, 0};
            ++at;
        }
    }
    return lines;
}

std::optional<repeatedLines::clock::time_point> repeatedLines::nextDue() const {
    std::optional<clock::time_point> next;
    // A window without repeats has nothing to report, so it sets no due time and stays in the map
    // until a later call to due() erases it.
    for (const auto& [line, open] : open_)
        if (open.repeats > 0 && (!next || open.start + window_ < *next))
            next = open.start + window_;
    return next;
}

std::string repeatedLines::summary(const std::string& line, int repeats) const {
    const double seconds = std::chrono::duration<double>(window_).count();
    char span[32];
    std::snprintf(span, sizeof span, "%g", seconds);
    return line + " (" + std::to_string(repeats) + " more in " + span + " s)";
}
