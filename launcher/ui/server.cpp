#include "ui/server.hpp"

#include "log.hpp"
#include "net/connection_header.hpp"
#include "net/header_limit.hpp"
#include "net/http_read.hpp"
#include "net/no_throw.hpp"
#include "net/target.hpp"
#include "net/url_text.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/memory_return.hpp"
#include "platform/socket_inheritance.hpp"
#include "ui/exchange.hpp"
#include "ui/handlers.hpp"
#include "ui/head_budget.hpp"
#include "ui/host_guard.hpp"
#include "ui/mux.hpp"
#include "ui/request_rules.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Bodies the page sent but no handler read are skipped up to this size before the next request
// on the same connection; larger ones end the connection instead.
constexpr std::size_t maxDiscardedBody = std::size_t{256} * 1024;

// How long a connection that we end is still read (and what arrives thrown away) after our
// last answer: closing a socket with unread bytes resets the connection, and a reset can
// destroy the answer before the page has read it.
constexpr auto lingerAfterClose = std::chrono::seconds(1);

// How long stopping waits for the connections' tasks to end by themselves once their sockets are
// closed, before the I/O context is stopped under them.
constexpr auto stopGrace = std::chrono::milliseconds(2000);

struct serverState {
    std::string listenerAddress; // "127.0.0.1:P", what hostGuard compares against
    uiActivity& activity;
    handlers routes;
    tcp::acceptor* acceptor = nullptr; // while serving
    std::list<pageSocket*> open;       // the page's connections, so that stopping can close them
    // Keep-alive connections waiting for the page's next request, the longest waiting first:
    // out of descriptors, the first of them is closed to make room for a new connection.
    std::list<pageSocket*> idle;
    // Beyond this many page connections, a new one takes the place of the longest idle one, so
    // that descriptors stay for what each call needs besides: its POS server connection, a file,
    // the log.
    std::size_t connectionCap = SIZE_MAX;
    headBudget heads{unfinishedHeadsBudget}; // what unfinished request heads hold together
    std::size_t largeBuffersFreed = 0;       // since free memory last went back to the system
    bool returnPosted = false;               // free memory goes back to the system soon
};

// Keeps a connection's socket on the list of open ones for as long as its task runs.
class openConnection {
  public:
    openConnection(serverState& state, pageSocket& socket)
        : state_(state), entry_(state.open.insert(state.open.end(), &socket)) {}
    ~openConnection() { state_.open.erase(entry_); }
    openConnection(const openConnection&) = delete;
    openConnection& operator=(const openConnection&) = delete;

  private:
    serverState& state_;
    std::list<pageSocket*>::iterator entry_;
};

// Keeps a connection on the list of idle ones while it waits for the page's next request.
class idleConnection {
  public:
    idleConnection(std::list<pageSocket*>& idle, pageSocket& socket)
        : idle_(idle), entry_(idle.insert(idle.end(), &socket)) {}
    ~idleConnection() { idle_.erase(entry_); }
    idleConnection(const idleConnection&) = delete;
    idleConnection& operator=(const idleConnection&) = delete;

  private:
    std::list<pageSocket*>& idle_;
    std::list<pageSocket*>::iterator entry_;
};

// Counts a request as in flight from the host check to its very end, whichever way it ends
// (a handler failing, the connection aborting, the coroutine being dropped).
class inflightScope {
  public:
    explicit inflightScope(uiActivity& activity) : activity_(activity) {
        activity_.inflight.fetch_add(1);
        activity_.touch();
    }
    ~inflightScope() {
        activity_.touch();
        activity_.inflight.fetch_sub(1);
    }
    inflightScope(const inflightScope&) = delete;
    inflightScope& operator=(const inflightScope&) = delete;

  private:
    uiActivity& activity_;
};

http::response<http::string_body> plainAnswer(http::status status, std::string body) {
    http::response<http::string_body> response{status, 11};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = std::move(body);
    return response;
}

asio::awaitable<void> redirect(exchange& ex, const std::string& location) {
    http::response<http::string_body> response{http::status::moved_permanently, 11};
    response.set(http::field::location, location);
    auto method = ex.request().method();
    if (method == http::verb::get || method == http::verb::head)
        response.set(http::field::content_type, "text/html; charset=utf-8");
    if (method == http::verb::get)
        response.body() = "<a href=\"" + escapeHtml(location) + "\">Moved Permanently</a>.\n\n";
    co_await writeAnswer(ex, response);
}

asio::awaitable<void> dispatch(exchange& ex, serverState& state) {
    std::string_view host = ex.request()[http::field::host];
    if (!hostAllowed(host, state.listenerAddress)) {
        auto response = plainAnswer(http::status::forbidden, "forbidden host\n");
        co_await writeAnswer(ex, response);
        co_return;
    }
    inflightScope counted(state.activity);
    muxDecision decision = routeRequest(ex.path, ex.rawQuery);
    if (!decision.location.empty()) {
        co_await redirect(ex, decision.location);
        co_return;
    }
    switch (decision.target) {
    case route::alive: {
        http::response<http::string_body> response{http::status::no_content, 11};
        co_await writeAnswer(ex, response);
        break;
    }
    case route::proxy:
        co_await state.routes.proxy(ex);
        break;
    case route::frontend:
        co_await state.routes.frontend(ex);
        break;
    }
}

// Skips a request body that no handler read, so that the next request can be read.
asio::awaitable<bool> discardBody(exchange& ex) {
    auto& parser = ex.parser;
    if (parser.is_done())
        co_return true;
    if (ex.request()[http::field::expect] == "100-continue" && !ex.continueSent)
        co_return false; // the page still waits to be told to send it
    if (parser.content_length() && *parser.content_length() > maxDiscardedBody)
        co_return false;
    std::size_t discarded = 0;
    char scratch[8192];
    while (!parser.is_done()) {
        parser.get().body().data = scratch;
        parser.get().body().size = sizeof scratch;
        auto [ec, n] = co_await httpRead::readSome(ex.stream, ex.buffer, parser);
        if (ec && ec != http::error::need_buffer)
            co_return false;
        discarded += sizeof scratch - parser.get().body().size;
        if (discarded > maxDiscardedBody)
            co_return false;
    }
    co_return true;
}

// Checks a request head that parsed and, when it passes, takes its target apart. Refused before
// the Host check: a Host given twice (which of the two would the POS server see?), a body whose
// end is unknown or whose length no body can have, and any target but the origin form
// ("/path?query").
std::optional<http::status> refusedHead(exchange& ex) {
    const auto& request = ex.request();
    if (request.count(http::field::host) > 1)
        return http::status::bad_request;
    std::vector<std::string_view> codings;
    for (const auto& field : request)
        if (field.name() == http::field::transfer_encoding)
            codings.push_back(field.value());
    switch (requestFraming(codings, request.count(http::field::content_length) > 0,
                           request.version())) {
    case framing::fine:
        break;
    case framing::badRequest:
        return http::status::bad_request;
    case framing::notImplemented:
        return http::status::not_implemented;
    }
    if (ex.parser.content_length().value_or(0) > maxBodyLength)
        return http::status::payload_too_large;
    auto target = splitTarget(request.target());
    if (!target)
        return http::status::bad_request;
    ex.rawPath = std::move(target->rawPath);
    ex.rawQuery = std::move(target->rawQuery);
    ex.path = std::move(target->path);
    return std::nullopt;
}

// Reads and drops whatever the page still sends, until it ends its side.
asio::awaitable<void> drain(pageSocket& socket) {
    char scratch[8192];
    for (;;) {
        auto [readError, n] = co_await socket.async_read_some(asio::buffer(scratch), noThrow);
        if (readError)
            break;
    }
}

// Ends a connection gently: our side first, then whatever the page still sends is read and
// dropped for a moment, so that it can read our last answer before the connection goes.
asio::awaitable<void> closeGently(pageSocket& socket) {
    beast::error_code ec;
    socket.shutdown(pageSocket::shutdown_send, ec);
    if (ec)
        co_return;
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer linger(socket.get_executor(), lingerAfterClose);
    co_await (drain(socket) || linger.async_wait(noThrow));
}

// How much a connection reads at first for a request head; a longer head grows the buffer.
// Below 1 KiB the C library serves it from its quick lists of small blocks.
constexpr std::size_t firstRead = 960;

enum class nextRequest { arrived, notYet, failed };

// Reads the first bytes of the page's next request if they are there already, without waiting.
// When they are not, the buffer is let go: a quiet connection holds none.
nextRequest receiveWaiting(pageSocket& socket, pageBuffer& buffer) {
    if (buffer.size() > 0)
        return nextRequest::arrived; // the next request came with the last one
    beast::error_code ec;
    if (!socket.non_blocking())
        socket.non_blocking(true, ec);
    if (ec)
        return nextRequest::failed;
    std::size_t n = socket.receive(buffer.prepare(firstRead), 0, ec);
    if (!ec) {
        buffer.commit(n);
        return nextRequest::arrived;
    }
    buffer.shrink_to_fit(); // empty: its memory goes back
    return ec == asio::error::would_block || ec == asio::error::try_again ? nextRequest::notYet
                                                                          : nextRequest::failed;
}

// Reads until the whole request head has been parsed, as httpRead::readHeader does, with the
// buffer's memory counted against what all unfinished heads may hold: a buffer about to grow
// past the budget ends the heads begun before it, the oldest first.
asio::awaitable<beast::error_code> readHead(pageSocket& stream, pageBuffer& buffer,
                                            requestParser& parser, headBudget& budget) {
    headBudget::share share(budget, [&stream] {
        beast::error_code ignored;
        stream.close(ignored);
    });
    for (;;) {
        if (buffer.size() > 0) {
            beast::error_code ec;
            buffer.consume(httpRead::putSafely(parser, buffer.data(), ec));
            if (ec != http::error::need_more && (ec || parser.is_header_done()))
                co_return ec;
        }
        auto room = buffer.prepare(beast::read_size(buffer, 65536));
        share.hold(buffer.capacity());
        auto [readError, n] = co_await stream.async_read_some(room, noThrow);
        buffer.commit(n);
        if (readError == asio::error::eof && !parser.got_some())
            co_return http::error::end_of_stream;
        if (readError == asio::error::eof)
            co_return http::error::partial_message;
        if (readError)
            co_return readError;
    }
}

// A read buffer this large (a long head's, or a body's that streamed through) is worth giving
// back to the system once freed.
constexpr std::size_t largeBuffer = std::size_t{64} * 1024;

// Lets go of a connection's read buffer (of the bytes beyond what it still holds). After
// connections let go of large buffers, the allocator's free memory goes back to the system: once
// for a burst of them, after the connections that end together have ended.
void shrinkBuffer(pageBuffer& buffer, pageSocket& socket, serverState& state) {
    const std::size_t capacity = buffer.capacity();
    buffer.shrink_to_fit();
    if (capacity >= largeBuffer)
        state.largeBuffersFreed += capacity;
    constexpr std::size_t worthReturning = std::size_t{8} << 20;
    if (state.returnPosted || state.largeBuffersFreed < worthReturning)
        return;
    state.returnPosted = true;
    asio::post(socket.get_executor(), [&state] {
        state.returnPosted = false;
        state.largeBuffersFreed = 0;
        returnFreeMemory();
    });
}

// Reads one request and answers it. Returns whether the connection may carry another. What a
// request needs (its parser, its exchange) lives in this call's frame, so an idle connection
// holds none of it.
asio::awaitable<bool> serveRequest(pageSocket& stream, pageBuffer& buffer,
                                   const tcp::endpoint& peer, serverState& state) {
    requestParser parser;
    parser.header_limit(headerLimit);
    parser.body_limit(boost::none); // uploads and streams are passed on whatever their size
    auto ec = co_await readHead(stream, buffer, parser, state.heads);
    if (ec) {
        if (ec != http::error::end_of_stream && ec != asio::error::eof &&
            ec != asio::error::connection_reset && buffer.size() > 0) {
            exchange ex{stream, buffer, parser, {}, {}, {}, peer};
            auto status = ec == http::error::header_limit
                              ? http::status::request_header_fields_too_large
                              : http::status::bad_request;
            auto response = plainAnswer(status, std::string(obsolete_reason(status)));
            ex.keepAlive = false;
            co_await writeAnswer(ex, response);
        }
        co_return false;
    }
    // The head is parsed: a long answer (an event stream) needs no buffer, and what came after a
    // long head needs no more than its own size.
    if (buffer.size() == 0 || buffer.capacity() >= largeBuffer)
        shrinkBuffer(buffer, stream, state);
    exchange ex{stream, buffer, parser, {}, {}, {}, peer};
    ex.keepAlive = keepsConnectionOpen(parser.get(), parser.get().version());
    if (auto refused = refusedHead(ex)) {
        ex.keepAlive = false;
        auto response = plainAnswer(*refused, std::string(obsolete_reason(*refused)));
        co_await writeAnswer(ex, response);
        co_return false;
    }
    co_await dispatch(ex, state);
    if (!ex.keepAlive)
        co_return false;
    // Only a body left unread is worth the call: its frame holds a scratch buffer.
    co_return parser.is_done() || co_await discardBody(ex);
}

// One connection of the page, from its accept to its close. While it waits for the page's next
// request it is only this: no task, no frame, no buffer, as web servers keep idle keep-alive
// connections. A task serves it while requests come.
struct pageConnection {
    pageConnection(pageSocket accepted, const tcp::endpoint& from, serverState& state)
        : socket(std::move(accepted)), peer(from), listed(state, socket) {}
    pageSocket socket;
    tcp::endpoint peer;
    openConnection listed;
    std::optional<idleConnection> waiting; // on the idle list while it waits
    pageBuffer buffer;
};

void awaitRequest(std::unique_ptr<pageConnection> connection, serverState& state);

// Serves the page's requests one after the other while each comes at once; when the page goes
// quiet the task ends and the connection waits without one.
asio::awaitable<void> serveRequests(std::unique_ptr<pageConnection> connection,
                                    serverState& state) {
    auto& c = *connection;
    for (;;) {
        switch (receiveWaiting(c.socket, c.buffer)) {
        case nextRequest::notYet:
            awaitRequest(std::move(connection), state);
            co_return;
        case nextRequest::arrived:
            if (co_await serveRequest(c.socket, c.buffer, c.peer, state))
                continue;
            break;
        case nextRequest::failed:
            break;
        }
        break;
    }
    c.buffer.clear();
    shrinkBuffer(c.buffer, c.socket, state);
    co_await closeGently(c.socket);
}

// Waits for the page's next request with a plain completion, and starts a task for it when its
// first bytes arrive (or the connection ends: the task sees how). The wait peeks at one byte
// into a scratch byte of the thread, so it holds no buffer of its own; unlike a wait for
// readiness it needs no change of the socket's registration with the system.
void awaitRequest(std::unique_ptr<pageConnection> connection, serverState& state) {
    static thread_local char probe = 0;
    auto& socket = connection->socket;
    connection->waiting.emplace(state.idle, socket);
    socket.async_receive(
        asio::buffer(&probe, 1), pageSocket::message_peek,
        [connection = std::move(connection), &state](const beast::error_code& ec,
                                                     std::size_t) mutable {
            connection->waiting.reset();
            if (ec == asio::error::operation_aborted && !connection->socket.is_open())
                return; // closed for a new connection, or the server stops: nothing to end gently
            auto executor = connection->socket.get_executor();
            asio::co_spawn(executor, serveRequests(std::move(connection), state), asio::detached);
        });
}

void startConnection(pageSocket socket, serverState& state) {
    beast::error_code peerError;
    tcp::endpoint peer = socket.remote_endpoint(peerError);
    if (peerError)
        return; // gone before we looked
    auto executor = socket.get_executor();
    auto connection = std::make_unique<pageConnection>(std::move(socket), peer, state);
    asio::co_spawn(executor, serveRequests(std::move(connection), state), asio::detached);
}

bool outOfDescriptors(const boost::system::error_code& ec) {
    return ec == asio::error::no_descriptors ||
           ec == boost::system::errc::too_many_files_open_in_system;
}

bool temporaryAcceptError(const boost::system::error_code& ec) {
    return outOfDescriptors(ec) || ec == asio::error::no_buffer_space ||
           ec == asio::error::no_memory || ec == asio::error::connection_aborted ||
           ec == asio::error::try_again;
}

// Closes the keep-alive connection that has waited longest for the page's next request, as web
// servers do when they run out of descriptors: the page opens a new one when it needs it, and
// the connection waiting to be accepted is served now. False when no connection is idle.
bool closeLongestIdle(serverState& state) {
    for (pageSocket* socket : state.idle) {
        if (!socket->is_open())
            continue; // closed already; its task has not yet run to take it off the list
        beast::error_code ignored;
        socket->close(ignored);
        return true;
    }
    return false;
}

// Half the descriptors the process may hold: each page connection may hold a POS server
// connection as well.
std::size_t connectionCapFor(std::size_t descriptorLimit) {
    return descriptorLimit == SIZE_MAX ? SIZE_MAX : descriptorLimit / 2;
}

// Accepts the page's connections onto `pages`, the server's event loop (see page_socket.hpp).
asio::awaitable<void> serve(tcp::acceptor acceptor, asio::io_context::executor_type pages,
                            serverState& state) {
    auto executor = co_await asio::this_coro::executor;
    auto backoff = std::chrono::milliseconds(5);
    state.acceptor = &acceptor;
    struct forget {
        serverState& state;
        ~forget() { state.acceptor = nullptr; }
    } forgetAcceptor{state};
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(pages, noThrow);
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                co_return; // stopped
            if (!temporaryAcceptError(ec))
                throw boost::system::system_error(ec);
            // Out of descriptors: an idle connection gives up its descriptor, and the waiting
            // connection is accepted at once. Each pass frees one, so this never spins.
            if (outOfDescriptors(ec) && closeLongestIdle(state))
                continue;
            // Nothing to give up, or short of something else: wait a little and accept again.
            asio::steady_timer pause(executor, backoff);
            co_await pause.async_wait(noThrow);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
            continue;
        }
        backoff = std::chrono::milliseconds(5);
        if (state.open.size() >= state.connectionCap)
            closeLongestIdle(state);
        socket.set_option(tcp::no_delay(true), ec);
        keepFromChildren(static_cast<std::uintptr_t>(socket.native_handle()));
        startConnection(std::move(socket), state);
    }
}

} // namespace

struct uiServer::running {
    // Declared first, destroyed last: the connections' tasks still refer to the state while the
    // context destroys them.
    std::unique_ptr<serverState> state;
    // One thread runs it and only that thread touches its sockets (stopping posts to it), so the
    // reactor needs no lock around each socket's operations: a lock and an unlock less per read
    // and write.
    asio::io_context context{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
    std::thread thread;
    std::promise<void> runReturned;
    std::future<void> ended = runReturned.get_future(); // ready once the last task has ended
    std::string url;
    int port = 0;
};

uiServer::uiServer(std::unique_ptr<running> started) : running_(std::move(started)) {}
uiServer::uiServer(uiServer&&) noexcept = default;
uiServer& uiServer::operator=(uiServer&& other) noexcept {
    if (this != &other) {
        stop();
        running_ = std::move(other.running_);
    }
    return *this;
}
uiServer::~uiServer() {
    stop();
}

const std::string& uiServer::url() const {
    return running_->url;
}
int uiServer::port() const {
    return running_->port;
}

namespace {

// Ends the server's work: on its own thread, no new connection and every open one closed, so that
// each task ends at its next wait. A task that does not end in time is ended with the context.
void stopRunning(uiServer::running& run, std::chrono::milliseconds grace) {
    if (!run.thread.joinable())
        return;
    asio::post(run.context, [&state = *run.state] {
        beast::error_code ignored;
        if (state.acceptor)
            state.acceptor->close(ignored);
        for (pageSocket* socket : state.open)
            socket->close(ignored);
        if (state.routes.stop)
            state.routes.stop();
    });
    if (grace.count() > 0)
        run.ended.wait_for(grace);
    run.context.stop();
    run.thread.join();
}

} // namespace

void uiServer::stop() noexcept {
    stopWithin(stopGrace);
}

void uiServer::abandon() noexcept {
    stopWithin(std::chrono::milliseconds(0));
}

void uiServer::stopWithin(std::chrono::milliseconds grace) noexcept {
    if (!running_)
        return;
    try {
        stopRunning(*running_, grace);
        // The pooled POS server connections are let go while the context they belong to still
        // exists; then the context destroys what tasks remain, and only then the state they
        // referred to.
        running_->state->routes = {};
    } catch (const std::exception& error) {
        logLauncherLine(std::string("lokal UI server: ") + error.what());
    }
    running_.reset();
}

result<uiServer> startUI(const std::string& baseUrl, int preferredPort) {
    return startUIWith(baseUrl, processActivity(), preferredPort);
}

namespace {

// Opens a listening socket on 127.0.0.1:port; a port that another socket listens on is refused.
// On POSIX, SO_REUSEADDR lets us take our own port back while the last run's connections linger
// in TIME_WAIT, and nothing more. On Windows that option would let us take over a running
// station's port, and TIME_WAIT holds no port back anyway; there the socket is left as it is
// (SO_EXCLUSIVEADDRUSE, which would also guard against others, keeps the port from us while our
// own last connections linger).
boost::system::error_code listenOn(tcp::acceptor& acceptor, int port) {
    boost::system::error_code ec;
    tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"),
                           static_cast<std::uint16_t>(port));
    acceptor.open(loopback.protocol(), ec);
    if (!ec)
        keepFromChildren(static_cast<std::uintptr_t>(acceptor.native_handle()));
#ifndef _WIN32
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec)
        acceptor.bind(loopback, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
    }
    return ec;
}

} // namespace

result<uiServer> startUIWith(const std::string& baseUrl, uiActivity& activity, int preferredPort) {
    auto target = parseTarget(baseUrl);
    if (!target)
        return target.error();

    auto run = std::make_unique<uiServer::running>();
    tcp::acceptor acceptor(run->context);
    // Any refusal of the preferred port (held by another program, or reserved by the system)
    // leaves the choice to the system.
    boost::system::error_code ec = listenOn(acceptor, preferredPort);
    if (ec && preferredPort != 0)
        ec = listenOn(acceptor, 0);
    if (ec)
        return errString{"listen tcp 127.0.0.1:0: ", ec.message()};
    run->port = acceptor.local_endpoint().port();
    std::string address = "127.0.0.1:" + std::to_string(run->port);
    run->url = "http://" + address;
    run->state.reset(new serverState{address, activity, makeHandlers(*target), nullptr, {}, {}});
    run->state->connectionCap = connectionCapFor(openDescriptorLimit());

    asio::co_spawn(run->context,
                   serve(std::move(acceptor), run->context.get_executor(), *run->state),
                   [](std::exception_ptr failure) {
                       if (!failure)
                           return;
                       try {
                           std::rethrow_exception(failure);
                       } catch (const std::exception& error) {
                           logLauncherLine(std::string("lokal UI server: ") + error.what());
                       }
                   });
    run->thread = std::thread([&context = run->context, &returned = run->runReturned] {
        // A handler that throws ends run() but not the server: nothing one connection does may
        // end the process. (The connections' own reads never throw; see http_read.hpp.)
        for (;;) {
            try {
                context.run();
                break;
            } catch (const std::exception&) {
            }
        }
        returned.set_value();
    });
    return uiServer(std::move(run));
}
