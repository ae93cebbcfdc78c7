/*
 * Puts a running station child under five kinds of load over loopback sockets and reports what
 * came back and how long it took. A fault typically opens its connections, asks /_alive on a fresh
 * one while they are still open, samples memory or descriptors, and only then closes them; the
 * script fault times its own request instead. The web folder and the lowered file limit reach the
 * station by inheritance across fork, so both must be in place before the child is started.
 */
#include "station_faults.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

// Returns a blocking socket that the caller closes, or -1 with nothing left open.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// A send may take only part of the bytes, so it repeats from where the last one stopped.
// MSG_NOSIGNAL turns a connection closed by the station into a false return instead of a SIGPIPE.
bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What arrives within `limit` or until `until` has arrived or the connection closes.
std::string readFor(int fd, std::chrono::milliseconds limit, const std::string& until) {
    std::string got;
    const auto end = clock_::now() + limit;
    char buffer[65536];
    while (got.find(until) == std::string::npos) {
        // Worked out anew on each pass, so bytes that trickle in cannot stretch the limit. The
        // check for zero or less comes before poll because a negative timeout would make poll wait
        // forever.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string request(int port, const std::string& method, const std::string& target,
                    const std::string& connection = "close") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: " + connection + "\r\n\r\n";
}

std::string statusOf(const std::string& bytes) {
    if (bytes.empty())
        return "nothing";
    // Skips the nine characters of "HTTP/1.1 " and stops at the line's end: in "HTTP/1.1 200 OK"
    // the break is at 15, so 6 characters are taken, "200 OK".
    return bytes.substr(9, bytes.find("\r\n") - 9);
}

double millisecondsSince(clock_::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_::now() - start).count();
}

struct timedAnswer {
    std::string status;
    double milliseconds;
};

// A /_alive on a connection of its own: its status (or "nothing" within `limit`) and how long.
timedAnswer alive(int port, std::chrono::milliseconds limit = 5s) {
    // Started before the connect, so time spent waiting to be connected counts too.
    auto started = clock_::now();
    int fd = connectTo(port);
    if (fd < 0)
        return {"no connection", millisecondsSince(started)};
    writeAll(fd, request(port, "GET", "/_alive"));
    std::string got = readFor(fd, limit, "\r\n\r\n");
    close(fd);
    return {statusOf(got), millisecondsSince(started)};
}

std::string megabytes(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(kib) / 1024);
    return text;
}

// Asks for the large file on 20 connections and never reads from them. A station that held each
// file whole would grow by about 20 x 20 MB = 400 MB; one that sends in pieces stays far below
// that.
stationFaultRow unreadLargeFiles(stationChild& station, const faultWebFolder&) {
    const int port = station.port();
    const long before = station.residentKiB();
    std::vector<int> readers;
    for (int i = 0; i < 20; ++i) {
        int fd = connectTo(port);
        writeAll(fd, request(port, "GET", "/large.bin"));
        readers.push_back(fd);
    }
    timedAnswer answer = alive(port, 30s);
    // Read while the readers are still connected: closing them first would let the station drop
    // what it holds for them.
    const long held = station.residentKiB();
    for (int fd : readers)
        close(fd);
    return {answer.status + " to /_alive; RSS " + megabytes(before) + " -> " + megabytes(held) +
                " MB",
            answer.milliseconds};
}

// The page is a FIFO: whatever asks for it must not stop the server. If it does, a writer that
// comes and goes lets it on.
stationFaultRow fifoPage(stationChild& station, const faultWebFolder& folder) {
    const int port = station.port();
    int page = connectTo(port);
    writeAll(page, request(port, "GET", "/"));
    std::string got = readFor(page, 3s, "\r\n\r\n");
    timedAnswer answer = alive(port, 3s);
    if (got.empty()) {
        // Opening a FIFO for reading blocks until a writer appears. Opening and closing the write
        // end wakes such a reader and gives it end of file. With O_NONBLOCK the open fails at once
        // when nobody is reading, so the benchmark itself cannot hang here.
        int writer = open((folder.path() / "index.html").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    close(page);
    return {statusOf(got) + " for the page; " + answer.status + " to /_alive meanwhile",
            answer.milliseconds};
}

// Here the time is that of the script request itself, up to 5 s, with "nothing" as the status when
// no answer came.
stationFaultRow fifoScript(stationChild& station, const faultWebFolder&) {
    const int port = station.port();
    auto started = clock_::now();
    int fd = connectTo(port);
    writeAll(fd, request(port, "GET", "/pipe.js"));
    std::string got = readFor(fd, 5s, "\r\n\r\n");
    close(fd);
    return {statusOf(got), millisecondsSince(started)};
}

stationFaultRow unfinishedHeads(stationChild& station, const faultWebFolder&) {
    const int port = station.port();
    const long before = station.residentKiB();
    // No blank line follows the filler, so the head stays unfinished. Kept whole, 300 of them
    // would take about 300 MB.
    const std::string head = "GET /_alive HTTP/1.1\r\nX-Filler: " + std::string(1000000, 'f');
    std::vector<int> heads;
    for (int i = 0; i < 300; ++i) {
        int fd = connectTo(port);
        if (fd < 0)
            break;
        writeAll(fd, head);
        heads.push_back(fd);
    }
    timedAnswer answer = alive(port, 30s);
    const long peak = station.residentKiB();
    for (int fd : heads)
        close(fd);
    std::this_thread::sleep_for(1s); // the station lets the connections go
    const long after = station.residentKiB();
    return {answer.status + " to /_alive; RSS " + megabytes(before) + " -> " + megabytes(peak) +
                " -> " + megabytes(after) + " MB",
            answer.milliseconds};
}

stationFaultRow idleConnections(stationChild& station, const faultWebFolder&) {
    const int port = station.port();
    std::vector<int> idle;
    int answered = 0;
    // Goes past the usual 1,024 descriptors. This process holds one for each connection as well,
    // so its own limit must be higher or the loop stops early.
    for (int i = 0; i < 1100; ++i) {
        int fd = connectTo(port);
        if (fd < 0)
            break;
        writeAll(fd, request(port, "GET", "/_alive", "keep-alive"));
        idle.push_back(fd);
    }
    // Read only after all are open. An answer already there returns at once; a silent connection
    // costs 100 ms.
    for (int fd : idle)
        answered += readFor(fd, 100ms, "\r\n\r\n").empty() ? 0 : 1;
    timedAnswer answer = alive(port, 5s);
    const int open = station.openFiles();
    for (int fd : idle)
        close(fd);
    return {std::to_string(answered) + " of 1,100 answered, " + std::to_string(open) +
                " descriptors; " + answer.status + " to /_alive",
            answer.milliseconds};
}

} // namespace

faultWebFolder::faultWebFolder() {
    // The process id keeps the folders of runs going on side by side apart.
    path_ = std::filesystem::temp_directory_path() / ("tormo-faults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    std::ofstream(path_ / "large.bin", std::ios::binary) << std::string(20000000, 'x');
    mkfifo((path_ / "index.html").c_str(), 0600);
    mkfifo((path_ / "pipe.js").c_str(), 0600);
    setenv("TORMO_WEB_DIR", path_.c_str(), 1);
}

faultWebFolder::~faultWebFolder() {
    unsetenv("TORMO_WEB_DIR");
    std::error_code ignored;
    // Given an error code so that a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void startWithTheDefaultFileLimit() {
    rlimit limit{};
    // Only ever lowers: a limit of 1,024 or less stays. The hard limit is untouched, so the soft
    // one can be raised again later without privileges.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur > 1024) {
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::vector<stationFault> stationFaults() {
    return {
        {"20 pages not reading a 20 MB file", unreadLargeFiles},
        {"the page is a FIFO", fifoPage},
        {"a script is a FIFO", fifoScript},
        {"300 unfinished 1 MB heads", unfinishedHeads},
        {"1,100 idle keep-alive connections", idleConnections},
    };
}
