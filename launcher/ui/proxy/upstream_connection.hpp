#pragma once
// One connection to the POS server, plain or TLS, with the bytes read from it but not yet used.
#include "net/header_limit.hpp"
#include "net/no_throw.hpp"
#include "net/server_connect.hpp"
#include "ui/exchange.hpp"

#include <boost/asio/ssl/context.hpp>
#include <utility>

namespace ssl = asio::ssl;

// The socket under either of the streams the proxy relays between.
inline pageSocket& rawSocket(pageSocket& stream) {
    return stream;
}
inline tcp::socket& rawSocket(tcp::socket& stream) {
    return stream;
}
inline tcp::socket& rawSocket(serverStream& stream) {
    return stream.socket();
}

struct upstreamConnection {
    explicit upstreamConnection(connectedServer server)
        : stream(std::move(server.stream)), address(std::move(server.address)) {}

    serverStream stream;
    beast::flat_buffer buffer;
    bool reused = false;
    std::string address; // the POS server's address as connected, "host:port", for the log

    tcp::socket& socket() { return stream.socket(); }
};
