/*
 * Implements the socket helpers on blocking POSIX calls. The scripted server accepts on one thread
 * and answers each connection on another, recording the request head before the responder runs.
 * The client side either does a whole exchange in one call or keeps a connection whose received
 * bytes pile up, so that a test can search them step by step. Time limits are turned into a
 * deadline, and poll gets what is left of it, so many small reads cannot stretch the limit.
 */
#include "net_helpers.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// Port and address go in network byte order. Port 0 lets the system choose a free port, which the
// callers read back with getsockname.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

scriptedServer::scriptedServer(responder respond) : respond_(std::move(respond)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(0);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 64) != 0)
        throw std::system_error(errno, std::generic_category(), "scriptedServer: listen");
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, when the socket already listens and the port is known. A client may
    // connect as soon as the constructor returns.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters. The flag is set before the shutdown that wakes accept, so the acceptor sees
// it and returns. The acceptor is joined before the workers because it is the one that adds to
// workers_. A worker still reading or responding holds the destructor up until it is done.
scriptedServer::~scriptedServer() {
    stopping_ = true;
    shutdown(listenFd_, SHUT_RDWR);
    close(listenFd_);
    acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
}

void scriptedServer::acceptLoop() {
    for (;;) {
        int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
            if (stopping_)
                return;
            if (errno == EINTR)
                continue;
            return;
        }
        // Counted before anything is read, so a client that connects and sends nothing counts too.
        ++connections_;
        workers_.emplace_back([this, fd] {
            std::string head = readHead(fd);
            {
                // The lock covers just the push, so a slow responder blocks neither other
                // connections nor heads(). As the head is stored before the answer goes out, a
                // test that has its answer finds the head there.
                std::lock_guard lock(mutex_);
                heads_.push_back(head);
            }
            if (!head.empty())
                respond_(fd, head);
            close(fd);
        });
    }
}

std::vector<std::string> scriptedServer::heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

bool eventually(const std::function<bool()>& condition) {
    using namespace std::chrono_literals;
    // 200 rounds of 25 ms make 5 s, plus the time the condition itself takes. The last call after
    // the loop covers the final sleep.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(25ms);
    }
    return condition();
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string readHead(int fd) {
    std::string head;
    char c;
    // Reading single bytes leaves whatever follows the blank line in the socket, where readExactly
    // or readChunkedBody can pick it up. The size check keeps the subtraction from wrapping below
    // zero.
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        ssize_t n = recv(fd, &c, 1, 0);
        if (n <= 0)
            break;
        head.push_back(c);
    }
    return head;
}

int unusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::system_error(errno, std::generic_category(), "unusedPort: bind");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is free again from here on, and nothing reserves it for the caller.
    close(fd);
    return ntohs(address.sin_port);
}

fullListener::fullListener() {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    // A backlog of 0 holds one finished connection; with it taken by the filler, the system
    // drops every further attempt's first packet.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "fullListener");
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The system completes this connect without an accept call, which is how the filler takes up
    // the place in the queue.
    fillerFd_ = connectTo(port_);
}

fullListener::~fullListener() {
    close(fillerFd_);
    close(listenFd_);
}

stderrCapture::stderrCapture() {
    // Text buffered earlier still belongs to the old standard error, so it is flushed before the
    // switch.
    std::fflush(stderr);
    char name[] = "/tmp/tormo-log-XXXXXX";
    file_ = mkstemp(name);
    // The file lives on through its descriptor and vanishes when the last one is closed.
    unlink(name);
    saved_ = dup(2);
    dup2(file_, 2);
}

stderrCapture::~stderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    close(file_);
}

std::string stderrCapture::text() const {
    std::string text;
    char buffer[4096];
    off_t at = 0;
    // Descriptor 2 shares its file offset with file_. pread keeps its own position, so reading
    // does not move the place where the next log line is written.
    for (ssize_t n; (n = pread(file_, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The limit starts once the request is written. A timeout returns what has arrived so far, and a
// failed connect returns an empty string.
std::string rawExchange(int port, const std::string& request, std::chrono::milliseconds limit) {
    int fd = connectTo(port);
    if (fd < 0)
        return {};
    writeAll(fd, request);
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

rawConnection::rawConnection(int port) : fd_(connectTo(port)) {}

rawConnection::~rawConnection() {
    if (fd_ >= 0)
        close(fd_);
}

bool rawConnection::send(const std::string& bytes) {
    return writeAll(fd_, bytes);
}

// False means either a timeout or an end. Only a close or an error sets closed_, and the callers
// tell the two apart by it.
bool rawConnection::readSome(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    received_.append(buffer, static_cast<size_t>(n));
    return true;
}

// Searches before it reads, so text that arrived earlier succeeds at once. To wait for a second
// answer like the first, pass the size received so far as `from`.
bool rawConnection::readUntil(const std::string& text, std::chrono::milliseconds limit,
                              size_t from) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.find(text, from) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || closed_ || !readSome(left))
            return received_.find(text, from) != std::string::npos;
    }
    return true;
}

bool rawConnection::readToClose(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closed_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (!readSome(left) && !closed_)
            return false;
    }
    return true;
}

void rawConnection::shutdownWrite() {
    shutdown(fd_, SHUT_WR);
}

std::string readExactly(int fd, size_t size) {
    std::string data;
    data.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = recv(fd, data.data() + done, size - done, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
}

namespace {

// Returns the line without its CRLF. A blank line and an immediate close both give an empty
// string.
std::string readLine(int fd) {
    std::string line;
    char c;
    while (recv(fd, &c, 1, 0) == 1) {
        line.push_back(c);
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            return line.substr(0, line.size() - 2);
    }
    return line;
}

} // namespace

// For "5", "abcde", "0" and a blank line, each ended by CRLF, the result is "abcde" and true.
// Sizes are hexadecimal, so "11" announces 17 bytes. A size line that does not start with a number
// makes stoul throw.
std::pair<std::string, bool> readChunkedBody(int fd) {
    std::string body;
    for (;;) {
        std::string sizeLine = readLine(fd);
        if (sizeLine.empty())
            return {body, false};
        size_t size = std::stoul(sizeLine, nullptr, 16);
        if (size == 0) {
            readLine(fd); // the blank line after the last chunk
            return {body, true};
        }
        std::string chunk = readExactly(fd, size);
        body += chunk;
        if (chunk.size() != size)
            return {body, false};
        // Takes the CRLF behind the chunk's data, which would otherwise be read as an empty size
        // line and end the body early.
        readLine(fd);
    }
}
