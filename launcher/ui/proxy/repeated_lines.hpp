#pragma once
// Keeps a log readable while the POS server is down: the first line of a kind is written at
// once; the same line again within the window is only counted, and the count is written as one
// line when the window is over. While the failure goes on, that is one line per window, never a
// flood (the station polls every few seconds, and every poll fails the same way).
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class repeatedLines {
  public:
    using clock = std::chrono::steady_clock;

    explicit repeatedLines(std::chrono::milliseconds window) : window_(window) {}

    // The lines to write now for `line` of the kind `key` (the line without what differs from
    // one call to the next): the line itself when the kind is new or its window has passed
    // without a repeat; nothing when it is counted. A count is written as `key` with it.
    std::vector<std::string> note(const std::string& key, const std::string& line,
                                  clock::time_point now);
    // The counts of the windows that are over by `now`, one line each.
    std::vector<std::string> due(clock::time_point now);
    // When the next count falls due, if any is pending.
    std::optional<clock::time_point> nextDue() const;

  private:
    struct window {
        clock::time_point start;
        int repeats = 0;
    };
    std::string summary(const std::string& line, int repeats) const;

    std::chrono::milliseconds window_;
    std::map<std::string, window> open_;
};
