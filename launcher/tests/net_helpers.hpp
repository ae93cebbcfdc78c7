#pragma once
// Small socket helpers for tests: a scripted upstream that records what reached it on the
// wire, and a raw client. Plain POSIX sockets, so that tests see exact bytes.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP server on 127.0.0.1 and a free port that answers every connection with `respond`,
// called with the bytes of the request head (up to the blank line), on a thread per
// connection. `respond` writes to the connection itself (fd) and returns when done; the
// connection is then closed.
class scriptedServer {
  public:
    using responder = std::function<void(int fd, const std::string& head)>;
    explicit scriptedServer(responder respond);
    ~scriptedServer();
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> heads() const; // request heads received so far
    int connections() const { return connections_.load(); }

  private:
    void acceptLoop();
    int listenFd_ = -1;
    int port_ = 0;
    responder respond_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
};

// Whether `condition` holds, asked every 25 ms for up to 5 s: for what another thread (the
// server under test) brings about in its own time.
bool eventually(const std::function<bool()>& condition);

// Writes all of `bytes` to fd; false on error.
bool writeAll(int fd, const std::string& bytes);

// Reads from fd until "\r\n\r\n" (returned with it), EOF or error.
std::string readHead(int fd);

// A port on 127.0.0.1 on which nothing listens (bound once, then closed).
int unusedPort();

// A listener on 127.0.0.1 that takes no connection: its backlog is full, so a further attempt
// to connect is dropped unanswered, as a host that is switched off or behind a pulled cable
// drops it. The attempt is left waiting for the connecting side's own limit.
class fullListener {
  public:
    fullListener();
    ~fullListener();
    fullListener(const fullListener&) = delete;
    fullListener& operator=(const fullListener&) = delete;
    int port() const { return port_; }

  private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    int port_ = 0;
};

// Captures what this process writes to standard error (the launcher's log) while it lives.
class stderrCapture {
  public:
    stderrCapture();
    ~stderrCapture();
    stderrCapture(const stderrCapture&) = delete;
    stderrCapture& operator=(const stderrCapture&) = delete;
    std::string text() const;

  private:
    int saved_ = -1;
    int file_ = -1;
};

// Connects to 127.0.0.1:port; -1 on failure.
int connectTo(int port);

// Sends `request` raw and reads until the server closes or `limit` passes.
std::string rawExchange(int port, const std::string& request,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

// One client connection that the test drives step by step.
class rawConnection {
  public:
    explicit rawConnection(int port);
    ~rawConnection();
    bool send(const std::string& bytes);
    // Reads until the received bytes contain `text` (searching from `from`); false on timeout
    // or close.
    bool readUntil(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(5), size_t from = 0);
    // Reads until the peer closes; false on timeout.
    bool readToClose(std::chrono::milliseconds limit = std::chrono::seconds(5));
    void shutdownWrite();
    const std::string& received() const { return received_; }
    bool closed() const { return closed_; }
    int fd() const { return fd_; }

  private:
    bool readSome(std::chrono::milliseconds limit);
    int fd_ = -1;
    std::string received_;
    bool closed_ = false;
};

// Reads exactly `size` bytes, or fewer on close/error.
std::string readExactly(int fd, size_t size);

// Reads a chunked body's chunks until the last one; returns the body and whether it ended
// properly.
std::pair<std::string, bool> readChunkedBody(int fd);
