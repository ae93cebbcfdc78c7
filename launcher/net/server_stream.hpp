#pragma once
// One type for every connection to a server, plain or TLS, so that the HTTP code over it (the
// proxy's, the GET client's) is compiled once, not once per kind of connection.
//
// A plain connection reads and writes its socket directly: one test of a pointer per operation,
// no virtual call, no allocation. A TLS connection goes through one TLS layer (tls_layer.cpp),
// compiled once for one type-erased handler: the cost of TLS, in code and in memory, is paid only
// by a station whose POS server is reached over HTTPS.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <memory>
#include <utility>

namespace boost::asio::ssl {
class context;
}

class tlsLayer;

class serverStream {
  public:
    using executor_type = boost::asio::any_io_executor;
    using ioHandler =
        boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;

    // A plain connection over `socket`.
    explicit serverStream(boost::asio::ip::tcp::socket socket);
    // A TLS connection over `socket` under `tls` (which must outlive it); the handshake is still
    // to be made (tlsHandshake).
    serverStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls);
    serverStream(serverStream&&) noexcept;
    serverStream& operator=(serverStream&&) noexcept;
    ~serverStream();

    // NOLINTBEGIN(readability-identifier-naming): the names Asio and Beast call a stream by
    executor_type get_executor() { return socket().get_executor(); }
    // The socket under the connection, for what works on the connection itself: its time
    // limits, its end, a look at what waits on it.
    boost::asio::ip::tcp::socket& socket() { return tls_ ? tlsSocket() : socket_; }
    // The TLS layer of a TLS connection; nullptr for a plain one.
    tlsLayer* tls() { return tls_.get(); }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& into) {
                if (!tls_)
                    socket_.async_read_some(into, std::move(handler));
                else
                    readTls(firstPiece<boost::asio::mutable_buffer>(into), std::move(handler));
            },
            token, buffers);
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& from) {
                if (!tls_)
                    socket_.async_write_some(from, std::move(handler));
                else
                    writeTls(recordOf(from), std::move(handler));
            },
            token, buffers);
    }
    // NOLINTEND(readability-identifier-naming)

  private:
    // What one TLS record carries at most: pieces smaller than that are gathered into one
    // record, so that a head and a body piece written together (a gathered write) do not each
    // become a record of their own.
    static constexpr std::size_t recordSize = std::size_t{16} * 1024;

    // The first piece that holds bytes: a TLS read or write works on one piece at a time.
    template <class Buffer, class Buffers> static Buffer firstPiece(const Buffers& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers); ++it) {
            Buffer piece(*it);
            if (piece.size() != 0)
                return piece;
        }
        return Buffer();
    }

    // The bytes of the next TLS write: a first piece of a record's size or more alone, else as
    // many whole pieces as fit in one record, gathered in the layer's own buffer.
    template <class ConstBuffers> boost::asio::const_buffer recordOf(const ConstBuffers& buffers) {
        auto it = boost::asio::buffer_sequence_begin(buffers);
        const auto end = boost::asio::buffer_sequence_end(buffers);
        if (it == end)
            return {};
        const boost::asio::const_buffer first(*it);
        std::size_t size = first.size();
        std::size_t pieces = 1;
        if (size >= recordSize)
            return first;
        for (++it; it != end; ++it, ++pieces) {
            const std::size_t next = boost::asio::const_buffer(*it).size();
            if (size + next > recordSize)
                break;
            size += next;
        }
        if (pieces == 1)
            return first;
        boost::asio::mutable_buffer gathered = gatherRoom(size);
        return {gathered.data(), boost::asio::buffer_copy(gathered, buffers)};
    }

    boost::asio::ip::tcp::socket& tlsSocket();
    boost::asio::mutable_buffer gatherRoom(std::size_t size);
    void readTls(boost::asio::mutable_buffer into, ioHandler handler);
    void writeTls(boost::asio::const_buffer from, ioHandler handler);

    boost::asio::ip::tcp::socket socket_; // a plain connection's; a TLS layer holds its own
    std::unique_ptr<tlsLayer> tls_;
};
