#pragma once
// The client side of TLS, shared by everything that speaks HTTPS to a server it names: the
// reverse proxy (to the POS server) and the small GET client (appliance agent, health checks).
#include "err_string.hpp"
#include "net/server_stream.hpp"

#include <boost/asio/awaitable.hpp>
#include <string>

// Makes a connected TLS stream (one made with a TLS context) a TLS client of `host`: names the
// host to the server (SNI), so that a server with several names shows the right certificate;
// accepts only a certificate issued for that name, on top of what the stream's context
// verifies; and performs the handshake. The error names the host and the step that failed.
boost::asio::awaitable<result<>> tlsHandshake(serverStream& stream, const std::string& host);
