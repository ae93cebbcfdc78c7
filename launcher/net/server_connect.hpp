#pragma once
// Opening a connection to a server by name, as everything that calls out does it (the GET
// client at start-up, the reverse proxy): resolve the name, connect to each address it gives in
// turn, and for HTTPS make the connection a verified TLS client of that name. Each step has its
// own time limit; a failure says which step failed, where, and why, in one shape for every
// caller.
#include "err_string.hpp"
#include "net/server_stream.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <string>

struct connectLimits {
    // Resolving the name, and then each address it gives, is given this long.
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    std::chrono::milliseconds tlsHandshake{std::chrono::seconds(10)};
    // Keep-alive probes after this much silence, and again every this long: a server that
    // vanished (switched off, cable pulled) under an open stream then ends it with an error.
    std::chrono::seconds keepAlive{30};
};

enum class connectStep { resolving, connecting, tlsHandshake };

struct connectFailure {
    connectStep step = connectStep::resolving;
    // What the system said; empty for a TLS failure, whose words are in `text`.
    boost::system::error_code error;
    bool timedOut = false; // the step's own time limit ended it
    // "host:port" as named while resolving, then the address last tried.
    std::string address;
    // The failure in words, naming the step: "lookup pos.lan: ...", "dial: ...", "tls pos.lan:
    // ...".
    std::string text;
};

struct connectedServer {
    serverStream stream;
    std::string address; // the address connected to, "host:port" ("[v6]:port")
};

// A connected stream to `host`:`port`: a TLS one when `tls` is given (the context of an HTTPS
// server, see tlsClientContext), else a plain one.
boost::asio::awaitable<result<connectedServer, connectFailure>>
connectServer(const std::string& host, const std::string& port, boost::asio::ssl::context* tls,
              const connectLimits& limits);

// A TLS client context that trusts what the system trusts and verifies the server's
// certificate. Made only for an HTTPS server: setting one up brings some 2.5 MB of the TLS
// libraries into memory, and reading the system's certificate authorities takes tens of
// milliseconds.
std::unique_ptr<boost::asio::ssl::context> tlsClientContext();
