/*
 * Serves fixed answers over HTTP on the loopback address from one background thread. The
 * constructor opens the port and starts the thread; serve() accepts connections one after another,
 * and answerOne() reads a request's header, looks up its path and sends the reply. A few small
 * names hide the differences between Winsock and POSIX sockets.
 */
#include "support/local_http_server.hpp"

#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

namespace {
constexpr int noSignal = 0;
int closeSocket(std::intptr_t s) {
    return closesocket(static_cast<SOCKET>(s));
}
int pollSockets(pollfd* fds, unsigned long count, int ms) {
    return WSAPoll(fds, count, ms);
}
// Winsock wants starting once per process.
const bool winsockReady = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
} // namespace
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Without this flag, sending to a client that has hung up raises SIGPIPE, which by default ends
// the whole process.
constexpr int noSignal = MSG_NOSIGNAL;
int closeSocket(std::intptr_t s) {
    return close(static_cast<int>(s));
}
int pollSockets(pollfd* fds, nfds_t count, int ms) {
    return poll(fds, count, ms);
}
} // namespace
#endif

localHttpServer::localHttpServer(std::map<std::string, answer> routes)
    : routes_(std::move(routes)) {
    listener_ = static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() then writes the chosen port back into
    // `address`.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    const auto listener = static_cast<decltype(pollfd::fd)>(listener_);
    if (listener_ < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("local HTTP server: cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, when the port is known and the socket listens; a constructor that throws
    // leaves no thread behind.
    thread_ = std::thread([this] { serve(); });
}

localHttpServer::~localHttpServer() {
    // The order matters: the thread uses the listener until it has been joined, so the socket is
    // closed after that.
    stopping_ = true;
    thread_.join();
    closeSocket(listener_);
}

std::string localHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void localHttpServer::serve() {
    while (!stopping_) {
        pollfd ready{};
        ready.fd = static_cast<decltype(ready.fd)>(listener_);
        ready.events = POLLIN;
        // The 50 millisecond limit lets an idle thread notice `stopping_` soon. A timeout (0) and
        // an error (negative) both go back to that check.
        if (pollSockets(&ready, 1, 50) <= 0)
            continue;
        auto connection = static_cast<std::intptr_t>(accept(ready.fd, nullptr, nullptr));
        if (connection < 0)
            continue;
        answerOne(connection);
        closeSocket(connection);
    }
}

void localHttpServer::answerOne(std::intptr_t connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        auto got = recv(static_cast<decltype(pollfd::fd)>(connection), buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // Counts each request whose header arrived whole, including those answered with 404.
    ++requests_;
    auto start = request.find(' ') + 1;
    // For "GET /a HTTP/1.1", `start` is 4 and the next space is at 6, which gives "/a".
    auto path = request.substr(start, request.find(' ', start) - start);
    auto route = routes_.find(path);
    answer reply =
        route != routes_.end() ? route->second : answer{"HTTP/1.1 404 Not Found", "no such file"};
    // A bodySize other than zero wins over `body`: that many `fill` characters are sent instead.
    std::uint64_t size = reply.bodySize ? reply.bodySize : reply.body.size();
    std::string head = reply.head + "\r\nContent-Length: " + std::to_string(size) +
                       "\r\nConnection: close\r\n\r\n";
    auto sendAll = [&](const char* data, std::size_t length) {
        while (length > 0) {
            // send() may take less than it was offered, so the loop goes on with the rest.
            auto sent = send(static_cast<decltype(pollfd::fd)>(connection), data,
                             static_cast<int>(length), noSignal);
            if (sent <= 0)
                return false; // the client hung up, as it does once it has read enough
            data += sent;
            length -= static_cast<std::size_t>(sent);
        }
        return true;
    };
    if (!sendAll(head.data(), head.size()))
        return;
    if (!reply.bodySize) {
        sendAll(reply.body.data(), reply.body.size());
        return;
    }
    // One block is sent repeatedly, so a huge body needs little memory: 2,500,000 bytes go out as
    // 1,048,576 twice and then 402,848.
    std::string chunk(1 << 20, reply.fill);
    for (std::uint64_t left = size; left > 0;) {
        auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        if (!sendAll(chunk.data(), piece))
            return;
        left -= piece;
    }
}
