#include "http_get.hpp"

#include "net/http_read.hpp"
#include "net/no_throw.hpp"
#include "net/target.hpp"
#include "net/tls_handshake.hpp"
#include "platform/tls_trust.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The error of one step, in the words of the step that failed.
errString failed(std::string_view step, const beast::error_code& ec) {
    return errString{step, ": ", ec.message()};
}

template <class Stream>
asio::awaitable<result<httpAnswer>> exchange(Stream& stream, const upstreamTarget& target,
                                             bodyWanted wanted, const bodyEnough& enough) {
    std::string path = target.rawPath.empty() ? "/" : target.rawPath;
    if (!target.rawQuery.empty())
        path += "?" + target.rawQuery;
    http::request<http::empty_body> request{http::verb::get, path, 11};
    request.set(http::field::host, target.authority);
    auto [writeError, w] = co_await http::async_write(stream, request, noThrow);
    if (writeError)
        co_return failed("write", writeError);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    if (auto ec = co_await httpRead::readHeader(stream, buffer, parser))
        co_return failed("read", ec);
    httpAnswer answer{parser.get().result_int(), {}};
    if (wanted == bodyWanted::no)
        co_return answer;
    while (!parser.is_done() && !(enough && enough(parser.get().body()))) {
        auto [ec, n] = co_await httpRead::readSome(stream, buffer, parser);
        if (ec)
            co_return failed("read body", ec);
    }
    answer.body = std::move(parser.get().body());
    co_return answer;
}

asio::awaitable<result<httpAnswer>> get(const upstreamTarget& target, bodyWanted wanted,
                                        const bodyEnough& enough, asio::ssl::context* tls) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolveError, endpoints] =
        co_await resolver.async_resolve(target.host, target.port, noThrow);
    if (resolveError)
        co_return failed("lookup " + target.host, resolveError);
    if (target.scheme == "https") {
        if (!tls)
            co_return errString{"no TLS context for an https address"};
        beast::ssl_stream<beast::tcp_stream> stream(executor, *tls);
        auto [connectError, e] =
            co_await beast::get_lowest_layer(stream).async_connect(endpoints, noThrow);
        if (connectError)
            co_return failed("dial", connectError);
        if (auto secured = co_await tlsHandshake(stream, target.host); !secured)
            co_return secured.error();
        co_return co_await exchange(stream, target, wanted, enough);
    }
    beast::tcp_stream stream(executor);
    auto [connectError, e] = co_await stream.async_connect(endpoints, noThrow);
    if (connectError)
        co_return failed("dial", connectError);
    co_return co_await exchange(stream, target, wanted, enough);
}

} // namespace

result<httpAnswer> httpGet(const std::string& url, std::chrono::milliseconds limit,
                           bodyWanted wanted, const bodyEnough& enough) {
    auto within = [&url](const errString& why) {
        return errString{"Get \"", url, "\": ", why.text};
    };
    auto target = parseTarget(url);
    if (!target)
        return target.error();
    if (target->scheme != "http" && target->scheme != "https")
        return within(errString{"unsupported protocol scheme \"", target->scheme, "\""});
    if (target->host.empty())
        return within(errString{"no host in request URL"});
    // Only an HTTPS address needs a TLS context: setting one up brings some 2.5 MB of the TLS
    // libraries into memory, and reading the system's certificate authorities takes tens of
    // milliseconds on the way to the first window.
    std::optional<asio::ssl::context> tls;
    if (target->scheme == "https") {
        tls.emplace(asio::ssl::context::tls_client);
        trustSystemCertificates(tls->native_handle());
        tls->set_verify_mode(asio::ssl::verify_peer);
    }
    // Whatever the time limit cuts off, the head or a wanted body, leaves this in place.
    result<httpAnswer> outcome = errString{"time limit exceeded"};
    {
        // Everything runs on this private context; when the limit passes, whatever is still
        // pending is dropped with the context, which closes the socket.
        asio::io_context context;
        asio::co_spawn(context, get(*target, wanted, enough, tls ? &*tls : nullptr),
                       [&](std::exception_ptr failure, result<httpAnswer> got) {
                           if (failure)
                               outcome = errString{"ended by an exception"};
                           else
                               outcome = std::move(got);
                       });
        context.run_for(limit);
    }
    if (!outcome)
        return within(outcome.error());
    return outcome;
}
