#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of the download client.
// Each route answers with a fixed head and a body of `bodySize` bytes of `fill` (or `body`).
class localHttpServer {
  public:
    struct answer {
        std::string head; // status line and headers, without the blank line
        std::string body;
        std::uint64_t bodySize = 0; // used instead of body when not zero
        char fill = 'x';
    };

    explicit localHttpServer(std::map<std::string, answer> routes);
    ~localHttpServer();

    std::string url(const std::string& path) const;
    int requests() const { return requests_.load(); }

  private:
    void serve();
    void answerOne(std::intptr_t connection);

    std::map<std::string, answer> routes_;
    std::intptr_t listener_ = -1; // a socket (a SOCKET handle on Windows)
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
