#include "http_get.hpp"

#include "platform/tls_trust.hpp"
#include "ui/http_read.hpp"
#include "ui/target.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto noThrow = asio::as_tuple(asio::use_awaitable);

template <class Stream>
asio::awaitable<void> exchange(Stream& stream, const upstreamTarget& target, bodyWanted wanted,
                               const bodyEnough& enough, httpGetResult& result) {
    std::string path = target.rawPath.empty() ? "/" : target.rawPath;
    if (!target.rawQuery.empty())
        path += "?" + target.rawQuery;
    http::request<http::empty_body> request{http::verb::get, path, 11};
    request.set(http::field::host, target.authority);
    auto [writeError, w] = co_await http::async_write(stream, request, noThrow);
    if (writeError)
        co_return;

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    if (co_await httpRead::readHeader(stream, buffer, parser))
        co_return;
    result.answered = true;
    result.status = parser.get().result_int();
    if (wanted == bodyWanted::no)
        co_return;
    // Keep what arrived so far if the time limit cuts the body off.
    for (;;) {
        if (parser.is_done() || (enough && enough(parser.get().body()))) {
            result.bodyComplete = true;
            break;
        }
        auto [ec, n] = co_await httpRead::readSome(stream, buffer, parser);
        if (ec)
            break;
    }
    result.body = std::move(parser.get().body());
}

asio::awaitable<void> get(const upstreamTarget& target, bodyWanted wanted, const bodyEnough& enough,
                          asio::ssl::context& tls, httpGetResult& result) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolveError, endpoints] =
        co_await resolver.async_resolve(target.host, target.port, noThrow);
    if (resolveError)
        co_return;
    if (target.scheme == "https") {
        beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
        auto [connectError, e] =
            co_await beast::get_lowest_layer(stream).async_connect(endpoints, noThrow);
        if (connectError)
            co_return;
        SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str());
        stream.set_verify_callback(asio::ssl::host_name_verification(target.host));
        auto [handshakeError] =
            co_await stream.async_handshake(asio::ssl::stream_base::client, noThrow);
        if (handshakeError)
            co_return;
        co_await exchange(stream, target, wanted, enough, result);
    } else {
        beast::tcp_stream stream(executor);
        auto [connectError, e] = co_await stream.async_connect(endpoints, noThrow);
        if (connectError)
            co_return;
        co_await exchange(stream, target, wanted, enough, result);
    }
}

} // namespace

httpGetResult httpGet(const std::string& url, std::chrono::milliseconds limit, bodyWanted wanted,
                      const bodyEnough& enough) {
    httpGetResult result;
    auto parsed = parseTarget(url);
    if (!parsed.target || (parsed.target->scheme != "http" && parsed.target->scheme != "https") ||
        parsed.target->host.empty())
        return result;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // Reading the system's certificate authorities takes tens of milliseconds, on the way to
    // the first window: only an HTTPS address needs them.
    if (parsed.target->scheme == "https") {
        trustSystemCertificates(tls.native_handle());
        tls.set_verify_mode(asio::ssl::verify_peer);
    }
    {
        // Everything runs on this private context; when the limit passes, whatever is still
        // pending is dropped with the context, which closes the socket.
        asio::io_context context;
        asio::co_spawn(context, get(*parsed.target, wanted, enough, tls, result), asio::detached);
        context.run_for(limit);
    }
    if (!result.bodyComplete && wanted == bodyWanted::yes)
        result.body.clear();
    return result;
}
