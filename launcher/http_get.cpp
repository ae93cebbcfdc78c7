/*
 * Performs one blocking HTTP GET on top of coroutines. httpGet checks the URL, then runs get on an
 * io_context of its own until the call ends or the time is up; get connects and hands the stream
 * to exchange, which writes the request and reads the answer. Failures travel back as error
 * values, and httpGet puts the URL in front of those from the network steps.
 */
#include "http_get.hpp"

#include "net/http_read.hpp"
#include "net/no_throw.hpp"
#include "net/server_connect.hpp"
#include "net/target.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The error of one step, in the words of the step that failed.
errString failed(std::string_view step, const beast::error_code& ec) {
    return errString{step, ": ", ec.message()};
}

asio::awaitable<result<httpAnswer>> exchange(serverStream& stream, const upstreamTarget& target,
                                             bodyWanted wanted, const bodyEnough& enough) {
    // A request line needs a path: an empty rawPath with rawQuery "x=1" is sent as "/?x=1".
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
    // The test comes before the read because body bytes may have arrived along with the head. An
    // empty `enough` counts as false, so the body is then read to its end.
    while (!parser.is_done() && !(enough && enough(parser.get().body()))) {
        auto [ec, n] = co_await httpRead::readSome(stream, buffer, parser);
        if (ec)
            co_return failed("read body", ec);
    }
    answer.body = std::move(parser.get().body());
    co_return answer;
}

asio::awaitable<result<httpAnswer>> get(const upstreamTarget& target, bodyWanted wanted,
                                        const bodyEnough& enough, asio::ssl::context* tls,
                                        std::chrono::milliseconds limit) {
    // The whole call is under `limit`; each step's own limit is no shorter.
    const connectLimits limits{.connect = limit, .tlsHandshake = limit};
    // The whole `limit` can be given to each step because run_for in httpGet ends them all
    // together.
    auto connected = co_await connectServer(target.host, target.port, tls, limits);
    if (!connected)
        co_return errString{connected.error().text};
    co_return co_await exchange(connected->stream, target, wanted, enough);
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
    // The exact comparison relies on parseTarget giving the scheme in lower case.
    if (target->scheme != "http" && target->scheme != "https")
        return within(errString{"unsupported protocol scheme \"", target->scheme, "\""});
    if (target->host.empty())
        return within(errString{"no host in request URL"});
    // Declared outside the block below, like `target` and `outcome`: the coroutine holds
    // references or pointers to them, so they must outlive the context that destroys it.
    std::unique_ptr<asio::ssl::context> tls;
    if (target->scheme == "https")
        tls = tlsClientContext();
    // Whatever the time limit cuts off, the head or a wanted body, leaves this in place.
    result<httpAnswer> outcome = errString{"time limit exceeded"};
    {
        // Everything runs on this private context; when the limit passes, whatever is still
        // pending is dropped with the context, which closes the socket.
        asio::io_context context;
        // The handler runs inside run_for on the calling thread, so `outcome` needs no lock.
        asio::co_spawn(context, get(*target, wanted, enough, tls.get(), limit),
                       [&](std::exception_ptr failure, result<httpAnswer> got) {
                           if (failure)
                               outcome = errString{"ended by an exception"};
                           else
                               outcome = std::move(got);
                       });
        // Returns as soon as no work is left, so a quick answer does not wait out the limit.
        context.run_for(limit);
    }
    if (!outcome)
        return within(outcome.error());
    return outcome;
}
