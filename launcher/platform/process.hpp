#pragma once
#include "err_string.hpp"
#include "platform/deadline.hpp"

#include <string>
#include <vector>

// Runs programs without showing a window and waits for them, killing them at the deadline.
class processRunner {
  public:
    virtual ~processRunner() = default;
    // The exit code of a child that ran to its end, whatever the code; the error says why it
    // could not be started, or how it was ended (killed at the deadline, or by a signal).
    // `program` is looked up through the search path when it has no directory part.
    virtual result<int> runHidden(const std::string& program, const std::vector<std::string>& args,
                                  deadline until) = 0;
};

// Whether a run ended by itself with exit code 0, the code of success.
inline bool succeeded(const result<int>& run) {
    return run && *run == 0;
}

processRunner& systemProcessRunner();
