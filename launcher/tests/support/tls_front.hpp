#pragma once
// An HTTPS POS server made of a plain test server and a TLS front before it: the front takes TLS
// connections on 127.0.0.1 under a throwaway certificate, and joins each to a connection of its
// own to the plain server, byte for byte, passing each side's end on (the plain server's end as
// TLS's close_notify). Whatever a plain test server can stage then reaches the station over TLS.
#include "support/throwaway_certificate.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class tlsFront {
  public:
    // `names`: the names its certificate is for (see throwawayCertificate).
    explicit tlsFront(int plainPort, const std::string& names = "IP:127.0.0.1");
    ~tlsFront();
    tlsFront(const tlsFront&) = delete;
    tlsFront& operator=(const tlsFront&) = delete;

    int port() const { return port_; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // A file holding its certificate alone, to trust it by (trustOnly).
    const std::string& certificateFile() const { return certificateFile_; }
    // TLS connections that reached the end of their handshake.
    int connections() const { return connections_->load(); }
    // TLS records of data received from stations once their handshake was over.
    int recordsReceived() const;

  private:
    struct running;
    throwawayCertificate certificate_;
    std::string certificateFile_;
    std::shared_ptr<std::atomic<int>> connections_;
    std::unique_ptr<running> running_;
    int port_ = 0;
    std::thread thread_;
};

// While it lives, the TLS contexts made in this process trust only the certificates in `file`
// (OpenSSL's SSL_CERT_FILE, which the system's trust store reads when a context is set up).
class trustOnly {
  public:
    explicit trustOnly(const std::string& file);
    ~trustOnly();
    trustOnly(const trustOnly&) = delete;
    trustOnly& operator=(const trustOnly&) = delete;

  private:
    bool had_ = false;
    std::string before_;
};
