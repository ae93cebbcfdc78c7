#include "support/tls_front.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto noThrow = asio::as_tuple(asio::use_awaitable);
using tlsSide = ssl::stream<tcp::socket>;

// The station's bytes to the plain server, until the station ends its side (or breaks off).
asio::awaitable<void> toPlain(std::shared_ptr<tlsSide> station,
                              std::shared_ptr<tcp::socket> plain) {
    char piece[16384];
    for (;;) {
        auto [ec, n] = co_await station->async_read_some(asio::buffer(piece), noThrow);
        if (n > 0) {
            auto [writeError, w] =
                co_await asio::async_write(*plain, asio::buffer(piece, n), noThrow);
            if (writeError)
                break;
        }
        if (ec)
            break;
    }
    boost::system::error_code ignored;
    plain->shutdown(tcp::socket::shutdown_send, ignored);
}

// The plain server's bytes to the station, until the plain server ends; its end goes on as
// close_notify once the other direction has stopped (TLS allows one shutdown, not under a read).
asio::awaitable<void> serve(std::shared_ptr<tlsSide> station, tcp::endpoint plainAt,
                            std::shared_ptr<std::atomic<int>> connections) {
    auto executor = co_await asio::this_coro::executor;
    auto [handshakeError] = co_await station->async_handshake(ssl::stream_base::server, noThrow);
    if (handshakeError)
        co_return;
    ++*connections;
    auto plain = std::make_shared<tcp::socket>(executor);
    if (auto [ec] = co_await plain->async_connect(plainAt, noThrow); ec)
        co_return;
    auto stopped =
        std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    auto over = std::make_shared<bool>(false);
    asio::co_spawn(executor, toPlain(station, plain), [stopped, over](std::exception_ptr) {
        *over = true;
        stopped->cancel();
    });
    char piece[16384];
    for (;;) {
        auto [ec, n] = co_await plain->async_read_some(asio::buffer(piece), noThrow);
        if (n > 0) {
            auto [writeError, w] =
                co_await asio::async_write(*station, asio::buffer(piece, n), noThrow);
            if (writeError)
                break;
        }
        if (ec)
            break;
    }
    boost::system::error_code ignored;
    station->next_layer().cancel(ignored);
    while (!*over)
        co_await stopped->async_wait(noThrow);
    co_await station->async_shutdown(noThrow);
}

asio::awaitable<void> accept(tcp::acceptor& acceptor, ssl::context& tls, tcp::endpoint plainAt,
                             std::shared_ptr<std::atomic<int>> connections) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(noThrow);
        if (ec)
            co_return;
        auto station = std::make_shared<tlsSide>(std::move(socket), tls);
        asio::co_spawn(acceptor.get_executor(), serve(station, plainAt, connections),
                       asio::detached);
    }
}

// Counts each record of data that arrives after the handshake, by its header.
void countRecord(int written, int, int contentType, const void* bytes, std::size_t size, SSL* tls,
                 void* count) {
    if (!written && contentType == SSL3_RT_HEADER && size > 0 &&
        *static_cast<const unsigned char*>(bytes) == SSL3_RT_APPLICATION_DATA &&
        SSL_is_init_finished(tls))
        ++*static_cast<std::atomic<int>*>(count);
}

std::string writeCertificateFile(const throwawayCertificate& certificate) {
    static std::atomic<int> made{0};
    const auto path =
        std::filesystem::temp_directory_path() /
        ("tormo-front-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".pem");
    std::ofstream(path) << certificate.pem();
    return path.string();
}

} // namespace

// The context outlives the streams that the work left on `io` holds when it goes.
struct tlsFront::running {
    ssl::context tls{ssl::context::tls_server};
    asio::io_context io;
    tcp::acceptor acceptor{io, {asio::ip::address_v4::loopback(), 0}};
    std::atomic<int> records{0};
};

tlsFront::tlsFront(int plainPort, const std::string& names)
    : certificate_(names), certificateFile_(writeCertificateFile(certificate_)),
      connections_(std::make_shared<std::atomic<int>>(0)), running_(std::make_unique<running>()) {
    certificate_.serveWith(running_->tls.native_handle());
    // A station's half-close under an upgraded connection is a TCP one: the end of its side,
    // not a broken connection, as servers that allow it take it.
    SSL_CTX_set_options(running_->tls.native_handle(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_msg_callback(running_->tls.native_handle(), countRecord);
    SSL_CTX_set_msg_callback_arg(running_->tls.native_handle(), &running_->records);
    port_ = running_->acceptor.local_endpoint().port();
    const tcp::endpoint plainAt{asio::ip::address_v4::loopback(),
                                static_cast<unsigned short>(plainPort)};
    asio::co_spawn(running_->io, accept(running_->acceptor, running_->tls, plainAt, connections_),
                   asio::detached);
    thread_ = std::thread([this] { running_->io.run(); });
}

tlsFront::~tlsFront() {
    running_->io.stop();
    thread_.join();
    running_.reset();
    std::filesystem::remove(certificateFile_);
}

int tlsFront::recordsReceived() const {
    return running_->records.load();
}

trustOnly::trustOnly(const std::string& file) {
    if (const char* value = std::getenv("SSL_CERT_FILE")) {
        had_ = true;
        before_ = value;
    }
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
}

trustOnly::~trustOnly() {
    if (had_)
        ::setenv("SSL_CERT_FILE", before_.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
}
