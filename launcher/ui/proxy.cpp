// The reverse proxy to the POS server: re-addresses each request under "/api/" and "/healthz",
// streams bodies both ways with a flush after every piece (the event stream must reach the page
// event by event), joins upgraded connections byte for byte, and reuses upstream connections.
#include "ui/proxy.hpp"

#include "log.hpp"
#include "net/no_throw.hpp"
#include "net/tls_handshake.hpp"
#include "platform/tls_trust.hpp"
#include "ui/http_date.hpp"
#include "ui/http_read.hpp"
#include "ui/proxy_rules.hpp"
#include "ui/socket_peek.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <variant>

namespace {

namespace ssl = asio::ssl;

using plainStream = beast::tcp_stream;
using tlsStream = beast::ssl_stream<beast::tcp_stream>;

// Bytes relayed per read. An open event stream holds one such buffer; the station's answers
// and events are small, so a larger one would only cost memory per stream.
constexpr std::size_t pieceSize = std::size_t{8} * 1024;
constexpr std::size_t maxIdleConnections = 64;

// A relay buffer, lent for the length of one exchange and kept for the next one: per-request
// allocations of this size would make the heap grow and shrink on every request.
class pieceBuffer {
  public:
    pieceBuffer() {
        if (spares().empty()) {
            memory_ = std::make_unique<char[]>(pieceSize);
        } else {
            memory_ = std::move(spares().back());
            spares().pop_back();
        }
    }
    ~pieceBuffer() {
        if (spares().size() < 64)
            spares().push_back(std::move(memory_));
    }
    pieceBuffer(const pieceBuffer&) = delete;
    pieceBuffer& operator=(const pieceBuffer&) = delete;
    char* data() { return memory_.get(); }
    static constexpr std::size_t size() { return pieceSize; }

  private:
    static std::vector<std::unique_ptr<char[]>>& spares() {
        static thread_local std::vector<std::unique_ptr<char[]>> list;
        return list;
    }
    std::unique_ptr<char[]> memory_;
};
constexpr std::uint32_t headerLimit = 1 << 20;
// The longest header value a message can hold (Beast keeps lengths, line end included, in 16
// bits); the parser refuses longer ones, but a value we build ourselves must be checked.
constexpr std::size_t maxFieldValue = 65533;

// One connection to the POS server, with the bytes read from it but not yet used.
struct upstreamConnection {
    template <class Stream, class... Args>
    explicit upstreamConnection(std::in_place_type_t<Stream> kind, Args&&... args)
        : stream(kind, std::forward<Args>(args)...) {}

    std::variant<plainStream, tlsStream> stream;
    beast::flat_buffer buffer;
    bool reused = false;

    tcp::socket& socket() {
        return std::visit(
            [](auto& s) -> tcp::socket& { return beast::get_lowest_layer(s).socket(); }, stream);
    }
};

// Idle keep-alive connections to the one target. Only the UI server's thread touches it.
class connectionPool {
  public:
    // A connection that waited in the pool may have been closed by the POS server since, or
    // the server may have sent something nobody asked for: either way it is not used.
    std::unique_ptr<upstreamConnection> take() {
        while (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            if (nothingUnread(*connection)) {
                connection->reused = true;
                return connection;
            }
        }
        return nullptr;
    }
    // Keeps a connection for the next call only when nothing unread is left on it: bytes
    // beyond the answer would be read as the next call's answer.
    void give(std::unique_ptr<upstreamConnection> connection) {
        if (!nothingUnread(*connection))
            return; // closed here
        if (idle_.size() >= maxIdleConnections)
            idle_.pop_front();
        idle_.push_back(std::move(connection));
    }

  private:
    static bool nothingUnread(upstreamConnection& connection) {
        return connection.buffer.size() == 0 &&
               peekSocket(connection.socket()) == socketInput::nothing;
    }
    std::deque<std::unique_ptr<upstreamConnection>> idle_;
};

struct proxyState {
    upstreamTarget target;
    ssl::context tls{ssl::context::tls_client};
    connectionPool pool;
};

// How an attempt to exchange with the POS server ended.
enum class attempt { done, retry, failed, abandoned };

bool isConnectionLoss(const boost::system::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
           ec == asio::error::connection_aborted || ec == ssl::error::stream_truncated;
}

asio::awaitable<std::unique_ptr<upstreamConnection>> connect(proxyState& state) {
    auto executor = co_await asio::this_coro::executor;
    const upstreamTarget& target = state.target;
    tcp::resolver resolver(executor);
    auto [resolveError, endpoints] =
        co_await resolver.async_resolve(target.host, target.port, noThrow);
    if (resolveError)
        co_return nullptr;
    if (target.scheme == "https") {
        auto connection = std::make_unique<upstreamConnection>(std::in_place_type<tlsStream>,
                                                               executor, state.tls);
        auto& stream = std::get<tlsStream>(connection->stream);
        auto [ec, endpoint] =
            co_await beast::get_lowest_layer(stream).async_connect(endpoints, noThrow);
        if (ec)
            co_return nullptr;
        beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), ec);
        if (!co_await tlsHandshake(stream, target.host))
            co_return nullptr;
        co_return connection;
    }
    auto connection =
        std::make_unique<upstreamConnection>(std::in_place_type<plainStream>, executor);
    auto& stream = std::get<plainStream>(connection->stream);
    auto [ec, endpoint] = co_await stream.async_connect(endpoints, noThrow);
    if (ec)
        co_return nullptr;
    stream.socket().set_option(tcp::no_delay(true), ec);
    co_return connection;
}

// The request as it goes to the POS server, without its body.
struct outgoing {
    http::request<http::buffer_body> message;
    bool hasBody = false;
    bool upgrade = false;
    std::string upgradeProtocol;
};

// The request for the POS server, or nothing when it cannot be passed on: an upgrade to a
// protocol name we cannot pass, or (`tooLarge`) headers that do not fit a message.
std::optional<outgoing> rewrite(const exchange& ex, const upstreamTarget& target, bool& tooLarge) {
    const auto& request = ex.request();
    outgoing out;
    out.message.method_string(request.method_string());
    out.message.version(11);
    std::string path = joinPaths(target.rawPath, target.path, ex.rawPath, ex.path);
    std::string query = joinQueries(target.rawQuery, ex.rawQuery);
    out.message.target(query.empty() ? path : path + "?" + query);

    std::vector<std::string> connectionTokens, teTokens;
    std::vector<std::string> earlierForwardedFor;
    for (const auto& field : request) {
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
        if (field.name() == http::field::te)
            appendTokens(field.value(), teTokens);
    }
    if (hasToken(connectionTokens, "upgrade") && request.count(http::field::upgrade) > 0) {
        out.upgradeProtocol = std::string(request[http::field::upgrade]);
        out.upgrade = !out.upgradeProtocol.empty();
        if (out.upgrade && !printableAscii(out.upgradeProtocol))
            return std::nullopt; // refused: the protocol name is not a token we can pass on
    }
    for (const auto& field : request) {
        std::string_view name = field.name_string();
        if (isHopByHop(name, connectionTokens) || field.name() == http::field::content_length ||
            field.name() == http::field::expect)
            continue;
        if (equalsIgnoringCase(name, "X-Forwarded-For")) {
            earlierForwardedFor.emplace_back(field.value());
            continue;
        }
        out.message.insert(name, field.value());
    }
    if (hasToken(teTokens, "trailers"))
        out.message.set(http::field::te, "trailers");
    if (out.upgrade) {
        out.message.set(http::field::connection, "Upgrade");
        out.message.set(http::field::upgrade, out.upgradeProtocol);
    }
    std::string forwarded = forwardedFor(earlierForwardedFor, ex.peer.address().to_string());
    if (forwarded.size() > maxFieldValue) {
        tooLarge = true; // several long ones folded into one: more than a header can hold
        return std::nullopt;
    }
    out.message.set("X-Forwarded-For", forwarded);

    // Framing: a declared length of zero goes without a body; otherwise the body streams
    // through with the length it declared, or chunked.
    const auto& parser = ex.parser;
    if (parser.chunked()) {
        out.hasBody = true;
        out.message.chunked(true);
    } else if (parser.content_length() && *parser.content_length() > 0) {
        out.hasBody = true;
        out.message.content_length(*parser.content_length());
    } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
        out.message.content_length(0);
    }
    return out;
}

// Tells the page to go on with its body when it asked to be told.
asio::awaitable<bool> sendContinue(exchange& ex) {
    if (ex.continueSent || ex.request()[http::field::expect] != "100-continue")
        co_return true;
    ex.continueSent = true;
    static constexpr std::string_view line = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [ec, n] = co_await asio::async_write(ex.stream, asio::buffer(line), noThrow);
    co_return !ec;
}

// Writes the request to the POS server, streaming the page's body piece by piece.
// `pageFailed` tells whether a failure came from the page's side.
template <class Stream>
asio::awaitable<boost::system::error_code> sendRequest(exchange& ex, Stream& upstream,
                                                       outgoing& out, bool& pageFailed) {
    http::request_serializer<http::buffer_body> serializer(out.message);
    out.message.body().data = nullptr;
    out.message.body().more = out.hasBody;
    auto [headerError, n] = co_await http::async_write_header(upstream, serializer, noThrow);
    if (headerError || !out.hasBody)
        co_return headerError;
    if (!co_await sendContinue(ex)) {
        pageFailed = true;
        co_return asio::error::connection_aborted;
    }
    pieceBuffer piece;
    auto& parser = ex.parser;
    while (!parser.is_done()) {
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        auto [readError, r] = co_await httpRead::readSome(ex.stream, ex.buffer, parser);
        if (readError && readError != http::error::need_buffer) {
            pageFailed = true;
            co_return readError;
        }
        std::size_t got = piece.size() - parser.get().body().size;
        if (got == 0)
            continue; // never hand an empty piece to the serializer: it would end the body
        out.message.body().data = piece.data();
        out.message.body().size = got;
        out.message.body().more = true;
        auto [writeError, w] = co_await http::async_write(upstream, serializer, noThrow);
        if (writeError && writeError != http::error::need_buffer)
            co_return writeError;
    }
    out.message.body().data = nullptr;
    out.message.body().size = 0;
    out.message.body().more = false;
    auto [endError, e] = co_await http::async_write(upstream, serializer, noThrow);
    co_return endError;
}

// Watches the page's connection while the POS server's answer is awaited or relayed: when the
// page closes it, the exchange with the POS server is cut at once (an event stream would
// otherwise stay open, and count as activity, until its next event).
struct pageWatch {
    bool finished = false;
    bool pageGone = false;
    tcp::socket* upstreamSocket = nullptr;
};

void armPageWatch(tcp::socket& page, std::shared_ptr<pageWatch> watch);

// Called when the page's connection may have something to read: its end (or an error) means
// the page went away; a wake-up with nothing to read waits again; anything else (a next
// request) is left for later.
void onPageReadable(tcp::socket& page, std::shared_ptr<pageWatch> watch,
                    const boost::system::error_code& ec) {
    if (watch->finished || ec)
        return;
    switch (peekSocket(page)) {
    case socketInput::nothing:
        armPageWatch(page, std::move(watch));
        break;
    case socketInput::closed: {
        watch->pageGone = true;
        boost::system::error_code ignored;
        watch->upstreamSocket->cancel(ignored);
        watch->upstreamSocket->shutdown(tcp::socket::shutdown_both, ignored);
        break;
    }
    case socketInput::data:
        break;
    }
}

void armPageWatch(tcp::socket& page, std::shared_ptr<pageWatch> watch) {
    page.async_wait(tcp::socket::wait_read,
                    [watch = std::move(watch), &page](const boost::system::error_code& ec) {
                        onPageReadable(page, watch, ec);
                    });
}

// Watches the page from the moment its request has gone to the POS server until the exchange
// ends: a page that gives up (a call abandoned while the POS server hangs, an event stream
// closed) cuts the exchange with the POS server at once instead of holding the connection,
// and counting as activity, until the POS server answers.
class watchScope {
  public:
    watchScope(exchange& ex, tcp::socket& upstream) : page_(ex.stream.socket()) {
        watch_ = std::make_shared<pageWatch>();
        watch_->upstreamSocket = &upstream;
    }
    void arm() {
        if (armed_)
            return;
        armed_ = true;
        // Look first: the page may have gone before the watch began, and that news (an edge
        // of the reactor) would not come again.
        onPageReadable(page_, watch_, {});
    }
    ~watchScope() {
        watch_->finished = true;
        if (armed_) {
            boost::system::error_code ignored;
            page_.cancel(ignored);
        }
    }
    watchScope(const watchScope&) = delete;
    watchScope& operator=(const watchScope&) = delete;
    bool pageGone() const { return watch_->pageGone; }

  private:
    tcp::socket& page_;
    std::shared_ptr<pageWatch> watch_;
    bool armed_ = false;
};

// Copies bytes one way until the source ends; then passes the end on as a half-close.
template <class From, class To>
asio::awaitable<void> pipe(From& from, To& to, std::shared_ptr<bool> failed) {
    pieceBuffer piece;
    for (;;) {
        auto [readError, n] =
            co_await from.async_read_some(asio::buffer(piece.data(), piece.size()), noThrow);
        if (n > 0) {
            auto [writeError, w] =
                co_await asio::async_write(to, asio::buffer(piece.data(), n), noThrow);
            if (writeError) {
                *failed = true;
                break;
            }
        }
        if (readError) {
            if (!isConnectionLoss(readError) || readError == asio::error::connection_reset)
                *failed = true;
            break;
        }
    }
    boost::system::error_code ignored;
    if (*failed) {
        // One side broke: end both, so that the other direction stops too.
        beast::get_lowest_layer(from).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(to).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(from).socket().cancel(ignored);
        beast::get_lowest_layer(to).socket().cancel(ignored);
    } else {
        beast::get_lowest_layer(to).socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
}

// After "101 Switching Protocols": the two connections are joined byte for byte, starting with
// whatever each side had already sent beyond the HTTP exchange.
template <class Stream>
asio::awaitable<void> tunnel(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer) {
    ex.keepAlive = false;
    if (upstreamBuffer.size() > 0) {
        auto [ec, n] = co_await asio::async_write(ex.stream, upstreamBuffer.data(), noThrow);
        if (ec)
            co_return;
        upstreamBuffer.consume(n);
    }
    if (ex.buffer.size() > 0) {
        auto [ec, n] = co_await asio::async_write(upstream, ex.buffer.data(), noThrow);
        if (ec)
            co_return;
        ex.buffer.consume(n);
    }
    auto executor = co_await asio::this_coro::executor;
    auto failed = std::make_shared<bool>(false);
    // Both directions run at once; this coroutine waits for the page-bound one through a
    // channel-free rendezvous: each side signals the timer when it ends.
    asio::steady_timer bothDone(executor, asio::steady_timer::time_point::max());
    int running = 2;
    auto finish = [&running, &bothDone] {
        if (--running == 0)
            bothDone.cancel();
    };
    asio::co_spawn(executor, pipe(ex.stream, upstream, failed),
                   [&finish](std::exception_ptr) { finish(); });
    asio::co_spawn(executor, pipe(upstream, ex.stream, failed),
                   [&finish](std::exception_ptr) { finish(); });
    while (running > 0)
        co_await bothDone.async_wait(noThrow);
}

template <class Stream>
asio::awaitable<void> writeFailureAfterStart(exchange& ex, Stream&,
                                             const boost::system::error_code& ec) {
    logLine("reverse proxy: read error during body copy: " + ec.message());
    // Cut the page's connection without a proper end, so that it sees a network error.
    // What was already written still reaches the page; the missing end tells it the rest is lost.
    ex.keepAlive = false;
    boost::system::error_code ignored;
    ex.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    ex.stream.socket().close(ignored);
    co_return;
}

// Relays the POS server's answer to the page. Returns whether the upstream connection can be
// used again.
template <class Stream>
asio::awaitable<bool>
relayAnswer(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer,
            http::response_parser<http::buffer_body>& parser, watchScope& watch) {
    auto& answer = parser.get();
    http::response<http::buffer_body> response{answer.result(), ex.request().version()};
    std::vector<std::string> connectionTokens;
    for (const auto& field : answer)
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
    for (const auto& field : answer) {
        if (isHopByHop(field.name_string(), connectionTokens) ||
            field.name() == http::field::content_length)
            continue;
        response.insert(field.name_string(), field.value());
    }
    if (response.count(http::field::date) == 0)
        response.set(http::field::date, httpDate());

    const bool head = ex.request().method() == http::verb::head;
    const unsigned status = answer.result_int();
    const bool noBody = head || status == 204 || status == 304 || (status >= 100 && status < 200);
    if (noBody) {
        // The length the POS server declared (for HEAD: what GET would send) passes as it is;
        // a 1xx or 204 answer has none, whatever the POS server said.
        const bool mayDeclareLength = status >= 200 && status != 204;
        if (auto length = answer[http::field::content_length]; !length.empty() && mayDeclareLength)
            response.set(http::field::content_length, length);
    } else if (parser.content_length()) {
        response.content_length(*parser.content_length());
    } else if (ex.request().version() >= 11) {
        response.chunked(true); // chunked or close-delimited upstream: chunked to the page
    } else {
        ex.keepAlive = false; // an HTTP/1.0 page reads to the end of the connection
    }
    response.keep_alive(ex.keepAlive);

    http::response_serializer<http::buffer_body> serializer(response);
    if (noBody) {
        response.body().data = nullptr;
        response.body().more = false;
        auto [headerError, h] = co_await http::async_write_header(ex.stream, serializer, noThrow);
        if (headerError)
            ex.keepAlive = false;
        co_return !headerError && parser.is_done() && parser.keep_alive();
    }

    pieceBuffer piece;
    // When body bytes came with the head (a small answer), head and body leave in one write;
    // otherwise the head goes at once, so that an event stream's page sees it without delay.
    bool headSent = false;
    if (upstreamBuffer.size() == 0) {
        response.body().data = nullptr;
        response.body().more = true;
        auto [headerError, h] = co_await http::async_write_header(ex.stream, serializer, noThrow);
        if (headerError) {
            ex.keepAlive = false;
            co_return false;
        }
        headSent = true;
    }
    while (!parser.is_done()) {
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        // Reads what has arrived, however little: each event passes on at once.
        auto [readError, r] = co_await httpRead::readSome(upstream, upstreamBuffer, parser);
        if (readError && readError != http::error::need_buffer) {
            if (watch.pageGone()) {
                ex.keepAlive = false;
                co_return false;
            }
            if (!headSent) {
                // Nothing has reached the page yet: the head still goes, then the cut.
                response.body().data = nullptr;
                response.body().more = true;
                co_await http::async_write_header(ex.stream, serializer, noThrow);
            }
            co_await writeFailureAfterStart(ex, upstream, readError);
            co_return false;
        }
        std::size_t got = piece.size() - parser.get().body().size;
        if (got == 0)
            continue; // an empty piece would end a chunked body early
        response.body().data = piece.data();
        response.body().size = got;
        response.body().more = true;
        auto [writeError, w] = co_await http::async_write(ex.stream, serializer, noThrow);
        if (writeError && writeError != http::error::need_buffer) {
            ex.keepAlive = false; // the page went away
            co_return false;
        }
        headSent = true;
    }
    response.body().data = nullptr;
    response.body().size = 0;
    response.body().more = false;
    auto [endError, e] = co_await http::async_write(ex.stream, serializer, noThrow);
    if (endError)
        ex.keepAlive = false;
    co_return parser.keep_alive();
}

// One try on one connection. `reusable` tells whether the connection may serve another call.
template <class Stream>
asio::awaitable<attempt> exchangeOn(exchange& ex, upstreamConnection& connection, Stream& upstream,
                                    outgoing& out, bool mayRetry, bool& reusable) {
    bool pageFailed = false;
    auto sendError = co_await sendRequest(ex, upstream, out, pageFailed);
    if (sendError) {
        if (pageFailed)
            co_return attempt::failed;
        if (mayRetry && isConnectionLoss(sendError))
            co_return attempt::retry;
        // The POS server stopped taking the request, perhaps because it has answered already
        // (a 401 to an upload, then closed): that answer is the page's. Without one: a failure.
        // The rest of the page's body will not be read, so its connection ends after this.
        if (!ex.parser.is_done())
            ex.keepAlive = false;
    }

    std::optional<watchScope> watch(std::in_place, ex, connection.socket());
    watch->arm();
    std::optional<http::response_parser<http::buffer_body>> parser;
    for (;;) {
        parser.emplace();
        parser->header_limit(headerLimit);
        parser->body_limit(boost::none); // an event stream has no end in sight
        if (ex.request().method() == http::verb::head)
            parser->skip(true); // the answer to HEAD has no body, whatever it declares
        auto ec = co_await httpRead::readHeader(upstream, connection.buffer, *parser);
        if (ec) {
            if (watch->pageGone())
                co_return attempt::abandoned;
            if (!sendError && mayRetry && ec == http::error::end_of_stream &&
                connection.buffer.size() == 0)
                co_return attempt::retry;
            co_return attempt::failed;
        }
        unsigned status = parser->get().result_int();
        if (status == 101 || status < 100 || status >= 200)
            break;
        // An interim answer (100 Continue, 103 Early Hints): the final one follows.
    }

    if (parser->get().result_int() == 101) {
        std::vector<std::string> tokens;
        appendTokens(parser->get()[http::field::connection], tokens);
        std::string protocol(parser->get()[http::field::upgrade]);
        if (sendError || !out.upgrade || !hasToken(tokens, "upgrade") ||
            !printableAscii(protocol) || !equalsIgnoringCase(protocol, out.upgradeProtocol))
            co_return attempt::failed;
        // From here each side's end is passed on as a half-close, not as a reason to cut.
        watch.reset();
        // The upgrade answer goes to the page as it is, with its Connection and Upgrade.
        http::response<http::empty_body> switching{http::status::switching_protocols, 11};
        for (const auto& field : parser->get())
            switching.insert(field.name_string(), field.value());
        auto [ec, n] = co_await http::async_write(ex.stream, switching, noThrow);
        if (ec) {
            ex.keepAlive = false;
            co_return attempt::done;
        }
        co_await tunnel(ex, upstream, connection.buffer);
        co_return attempt::done;
    }

    reusable = co_await relayAnswer(ex, upstream, connection.buffer, *parser, *watch) &&
               !sendError && !watch->pageGone();
    co_return watch->pageGone() ? attempt::abandoned : attempt::done;
}

asio::awaitable<void> proxyRequest(exchange& ex, proxyState& state) {
    if (ex.request().method() == http::verb::connect) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    const upstreamTarget& target = state.target;
    if ((target.scheme != "http" && target.scheme != "https") || target.host.empty()) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    bool tooLarge = false;
    auto out = rewrite(ex, target, tooLarge);
    if (tooLarge) {
        http::response<http::string_body> refused{http::status::request_header_fields_too_large,
                                                  11};
        refused.set(http::field::content_type, "text/plain; charset=utf-8");
        refused.body() = "Request Header Fields Too Large";
        co_await writeAnswer(ex, refused);
        co_return;
    }
    if (!out) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    const bool canReplay = replayable(
        ex.request().method_string(), out->hasBody,
        ex.request().count("Idempotency-Key") + ex.request().count("X-Idempotency-Key") > 0);

    for (int tries = 0; tries < 2; ++tries) {
        auto connection = state.pool.take();
        if (!connection)
            connection = co_await connect(state);
        if (!connection)
            break;
        // A reused connection may have been closed by the POS server in the meantime; such a
        // failure before any answer byte is worth one more try on a fresh connection.
        const bool mayRetry = connection->reused && canReplay;
        bool reusable = false;
        attempt result = co_await std::visit(
            [&](auto& upstream) {
                return exchangeOn(ex, *connection, upstream, *out, mayRetry, reusable);
            },
            connection->stream);
        switch (result) {
        case attempt::retry:
            continue;
        case attempt::done:
            if (reusable)
                state.pool.give(std::move(connection));
            co_return;
        case attempt::abandoned:
            ex.keepAlive = false; // nobody is left to answer
            co_return;
        case attempt::failed:
            break;
        }
        break;
    }
    co_await proxyErrorHandler(ex);
}

} // namespace

asio::awaitable<void> proxyErrorHandler(exchange& ex) {
    http::response<http::string_body> response{http::status::bad_gateway, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = R"({"message":"Kassa serveri (tormod) javob bermadi"})";
    co_await writeAnswer(ex, response);
}

std::function<asio::awaitable<void>(exchange&)> makeProxy(const upstreamTarget& target) {
    auto state = std::make_shared<proxyState>();
    state->target = target;
    // Reading the system's certificate authorities takes tens of milliseconds of start-up:
    // only a POS server reached over HTTPS needs them.
    if (target.scheme == "https") {
        trustSystemCertificates(state->tls.native_handle());
        state->tls.set_verify_mode(ssl::verify_peer);
    }
    return [state](exchange& ex) -> asio::awaitable<void> { co_await proxyRequest(ex, *state); };
}
