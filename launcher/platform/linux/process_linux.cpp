/*
 * Starts a child with posix_spawnp and polls it with waitpid until it ends or the deadline passes.
 * A normal exit yields its code, even a non-zero one; a failed start, a failed wait, a kill at the
 * deadline or death by a signal yields an error. The runner holds no state, so one shared instance
 * serves all callers.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// Linux programs have no window to hide; the child inherits the standard streams.
class posixProcessRunner final : public processRunner {
  public:
    result<int> runHidden(const std::string& program, const std::vector<std::string>& args,
                          deadline until) override {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        pid_t pid = 0;
        // posix_spawnp returns the error number itself, so the message is built from that value
        // and not from errno.
        if (int failed =
                posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
            return errString{"exec: \"", program, "\": ", std::strerror(failed)};
        return waitFor(pid, until);
    }

  private:
    static result<int> waitFor(pid_t pid, deadline until) {
        using namespace std::chrono_literals;
        int status = 0;
        for (;;) {
            // Polling comes before the deadline check, so a child that has already ended is
            // reported by its own status even when time is up.
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR)
                return errString{"wait: ", std::strerror(errno)};
            if (std::chrono::steady_clock::now() >= until) {
                kill(pid, SIGKILL);
                // Reaps the killed child, which would otherwise remain a zombie; SIGKILL cannot be
                // caught, so this wait is normally short.
                waitpid(pid, &status, 0);
                return errString{"signal: killed"};
            }
            // Installer runs are rare and long; a short poll keeps this free of extra threads.
            std::this_thread::sleep_for(20ms);
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return errString{"signal: ", strsignal(WTERMSIG(status))};
    }
};

} // namespace

processRunner& systemProcessRunner() {
    static posixProcessRunner runner;
    return runner;
}
