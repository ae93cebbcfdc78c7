#pragma once
// Runs the real `tormo` executable for integration tests and watches its standard error.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class childProcess {
  public:
    // Starts `program` with `args`; `environment` entries ("NAME=value", or "NAME" to remove)
    // change the test's own environment for the child.
    childProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {});
    ~childProcess(); // kills the child if it still runs

    // Reads standard error until it contains `text` or `limit` passes; true when found.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit);
    // Waits for the exit status; nullopt if the child still runs after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    const std::string& output() const { return stderr_; }

  private:
    void readAvailable(std::chrono::milliseconds limit);
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    std::string stderr_;
    std::optional<int> status_;
};

// The path of the tormo executable under test.
std::string tormoPath();

// True for a Windows executable, which runs through Wine here.
bool runsUnderWine(const std::string& program);

// The program's path as the program itself reports it (its own argv[0]).
std::string programNameSeenBy(const std::string& program);
