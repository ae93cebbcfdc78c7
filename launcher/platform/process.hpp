#pragma once
#include "platform/deadline.hpp"

#include <string>
#include <vector>

// How a child process ended. `started` is false when it could not be launched at all;
// `killed` is true when the deadline passed and it was ended by force.
struct processOutcome {
    bool started = false;
    bool killed = false;
    int exitCode = -1;
    std::string error{}; // why it did not start or was killed, for the log

    bool succeeded() const { return started && !killed && exitCode == 0; }
};

// Runs programs without showing a window and waits for them, killing them at the deadline.
class processRunner {
  public:
    virtual ~processRunner() = default;
    // `program` is looked up through the search path when it has no directory part.
    virtual processOutcome runHidden(const std::string& program,
                                     const std::vector<std::string>& args, deadline until) = 0;
};

processRunner& systemProcessRunner();
