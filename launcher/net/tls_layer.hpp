#pragma once
// The TLS layer of a TLS connection to a server (see server_stream.hpp): OpenSSL's stream over
// the connection's socket, and the buffer in which small pieces are gathered into one record.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <vector>

class tlsLayer {
  public:
    tlsLayer(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls)
        : stream(std::move(socket), tls) {}

    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream;
    // Kept between writes: a body relayed piece by piece gathers into it again and again.
    std::vector<unsigned char> gathered;
};
