#include "station_child.hpp"

#include "platform/descriptor_limit.hpp"
#include "ui/server.hpp"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: starts the UI server, tells its port, then answers "inflight?" until told to end.
[[noreturn]] void runChild(const std::string& baseUrl, int commands, int answers) {
    raiseDescriptorLimit(); // as the station does at start
    static uiActivity activity;
    auto ui = startUIWith(baseUrl, activity);
    int port = ui ? ui->port() : 0;
    (void)!write(answers, &port, sizeof port);
    char command;
    while (read(commands, &command, 1) == 1 && command == 'i') {
        int value = activity.inflight.load();
        (void)!write(answers, &value, sizeof value);
    }
    _exit(0);
}

} // namespace

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

stationChild::stationChild(const std::string& baseUrl) {
    std::signal(SIGPIPE, SIG_IGN); // a child that died shows as such, not as our own end
    int commands[2], answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // Nothing of the parent's but the two pipes: an inherited listening socket (the POS
        // server's) would keep taking connections after the parent closed it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != commands[0] && fd != answers[1])
                close(fd);
        runChild(baseUrl, commands[0], answers[1]);
    }
    close(commands[0]);
    close(answers[1]);
    toChild_ = commands[1];
    fromChild_ = answers[0];
    if (read(fromChild_, &port_, sizeof port_) != sizeof port_)
        port_ = 0;
}

stationChild::~stationChild() {
    if (pid_ <= 0)
        return;
    (void)!write(toChild_, "q", 1);
    close(toChild_);
    close(fromChild_);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

bool stationChild::alive() const {
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

int stationChild::inflight() {
    int value = -1;
    if (write(toChild_, "i", 1) != 1 || read(fromChild_, &value, sizeof value) != sizeof value)
        return -1;
    return value;
}

long stationChild::residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double stationChild::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) start at its closing bracket;
    // user and system time are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int stationChild::openFiles() const {
    std::error_code ec;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}
