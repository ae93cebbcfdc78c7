/*
 * Starts a program with its standard error joined to a pipe and its standard output discarded,
 * then gathers what it writes. Nothing reads the pipe in the background: output reaches stderr_
 * just while waitForOutput or waitForExit runs, in short slices through readAvailable. Once
 * status_ is set the child has been reaped, and its pid is neither waited for nor killed again,
 * since the system may give that number to another process.
 */
#include "child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// TORMO_UNDER_TEST names another build of the launcher to test, such as the Windows one.
std::string tormoPath() {
    const char* other = std::getenv("TORMO_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : TORMO_EXECUTABLE;
}

bool runsUnderWine(const std::string& program) {
    // The comparison is case-sensitive, and a bare ".exe" with no name before it does not count.
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

std::string programNameSeenBy(const std::string& program) {
    if (!runsUnderWine(program))
        return program;
    // Wine shows the build machine's root folder as drive Z:.
    std::string windowsPath = "Z:" + program;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    return windowsPath;
}

childProcess::childProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
    // Keyed by name, so that a change replaces the inherited entry instead of adding a second one
    // with the same name.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto eq = text.find('=');
        variables[text.substr(0, eq)] = text;
    }
    for (const std::string& change : environment) {
        auto eq = change.find('=');
        if (eq == std::string::npos)
            variables.erase(change);
        else
            variables[change.substr(0, eq)] = change;
    }
    std::vector<std::string> envText;
    envText.reserve(variables.size());
    for (auto& [name, text] : variables)
        envText.push_back(text);
    // These pointers lead into envText's strings, which must stay alive and unchanged until the
    // spawn call returns. The same holds for argv and argText.
    std::vector<char*> envp;
    envp.reserve(envText.size() + 1);
    for (auto& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    // A Windows program runs through Wine.
    const bool wine = runsUnderWine(program);
    std::vector<std::string> argText{wine ? "wine" : program};
    if (wine)
        argText.push_back(program);
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argText.size() + 1);
    for (auto& text : argText)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps both original ends out of the child. The copy that dup2 makes on
    // standard error does not carry the flag, so that one survives.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&pid_, argText.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would never report the end of the output.
    close(pipeFds[1]);
    stderrFd_ = pipeFds[0];
}

childProcess::~childProcess() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stderrFd_ >= 0)
        close(stderrFd_);
}

void childProcess::readAvailable(std::chrono::milliseconds limit) {
    pollfd ready{stderrFd_, POLLIN, 0};
    // After the pipe is closed poll returns at once and read gives 0. The sleep below then uses up
    // the slice, so the callers' loops do not spin until their deadline.
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
        return;
    char buffer[4096];
    ssize_t n = read(stderrFd_, buffer, sizeof buffer);
    if (n > 0)
        stderr_.append(buffer, static_cast<size_t>(n));
    else
        std::this_thread::sleep_for(limit); // closed: nothing more will come
}

bool childProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The search covers everything gathered so far, so text from an earlier wait counts, and so
    // does text split between two reads.
    while (stderr_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        readAvailable(std::min(left, std::chrono::milliseconds(100)));
    }
    return true;
}

std::optional<int> childProcess::waitForExit(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // As shells do it: exit code 3 gives 3, and death by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // Reading while waiting also keeps the pipe from filling up, which would block the child
        // in a write and stop it from exiting.
        readAvailable(std::chrono::milliseconds(50));
    }
    // Whatever is already written; children of the child may keep the pipe open, so no wait.
    for (;;) {
        pollfd ready{stderrFd_, POLLIN, 0};
        char buffer[4096];
        if (poll(&ready, 1, 0) <= 0)
            break;
        ssize_t n = read(stderrFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        stderr_.append(buffer, static_cast<size_t>(n));
    }
    return status_;
}
