#pragma once
// The client side of TLS, shared by everything that speaks HTTPS to a server it names: the
// reverse proxy (to the POS server) and the small GET client (appliance agent, health checks).
#include "err_string.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <string>

// Makes a connected stream a TLS client of `host`: names the host to the server (SNI), so that
// a server with several names shows the right certificate; accepts only a certificate issued
// for that name, on top of what the stream's context verifies; and performs the handshake. The
// error names the host and the step that failed.
boost::asio::awaitable<result<>>
tlsHandshake(boost::beast::ssl_stream<boost::beast::tcp_stream>& stream, const std::string& host);
