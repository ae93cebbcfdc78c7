#include "net/server_stream.hpp"

#include "net/tls_layer.hpp"

#include <boost/asio/ssl.hpp>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

serverStream::serverStream(tcp::socket socket) : socket_(std::move(socket)) {}

serverStream::serverStream(tcp::socket socket, asio::ssl::context& tls)
    : socket_(socket.get_executor()), tls_(std::make_unique<tlsLayer>(std::move(socket), tls)) {}

serverStream::serverStream(serverStream&&) noexcept = default;
serverStream& serverStream::operator=(serverStream&&) noexcept = default;
serverStream::~serverStream() = default;

tcp::socket& serverStream::tlsSocket() {
    return tls_->stream.next_layer();
}

asio::mutable_buffer serverStream::gatherRoom(std::size_t size) {
    tls_->gathered.resize(size);
    return asio::buffer(tls_->gathered);
}

// Each of these is compiled once, for the one handler type, whatever awaits it.
void serverStream::readTls(asio::mutable_buffer into, ioHandler handler) {
    tls_->stream.async_read_some(into, std::move(handler));
}

void serverStream::writeTls(asio::const_buffer from, ioHandler handler) {
    tls_->stream.async_write_some(from, std::move(handler));
}
