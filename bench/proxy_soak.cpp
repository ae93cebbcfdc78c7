// Soak of the launcher's proxy: many keep-alive connections calling the POS server as fast as
// they can, and event streams whose events are counted in order, for a bounded time. Prints
// the proxy's memory and descriptors before, at the peak and after, the calls and events, and
// the requests still counted in flight at the end (it must be 0).
//
//   build/release/proxy_soak [--seconds 60] [--connections 1000] [--streams 100]
#include "net/no_throw.hpp"
#include "station_child.hpp"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

struct settings {
    int seconds = 60;
    int connections = 1000;
    int streams = 100;
    // Not settable from the command line. At 50 ms a stream carries at most 20 events a second, so
    // 100 streams make about 2000.
    std::chrono::milliseconds eventPeriod{50};
};

// Atomic because the POS server's thread and the pages' thread count while main's thread reads the
// totals.
struct figures {
    std::atomic<long> calls{0};
    std::atomic<long> failedCalls{0};
    std::atomic<long> eventsSent{0};
    std::atomic<long> eventsReceived{0};
    std::atomic<long> eventsOutOfOrder{0};
    std::atomic<int> streamsComplete{0};
};

// The POS server: a small JSON for every call; for /api/events, an event every period until
// the soak ends, numbered from 1, then the end of the stream.
asio::awaitable<void> upstreamConnection(tcp::socket socket, const settings& config,
                                         std::chrono::steady_clock::time_point end,
                                         figures& counts) {
    beast::tcp_stream stream(std::move(socket));
    // Lives as long as the connection, because a read may take in bytes beyond the current
    // request, and those belong to the next one.
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::empty_body> request;
        auto [ec, n] = co_await http::async_read(stream, buffer, request, noThrow);
        if (ec)
            co_return;
        if (request.target().starts_with("/api/events")) {
            http::response<http::empty_body> head{http::status::ok, 11};
            head.set(http::field::content_type, "text/event-stream");
            head.chunked(true);
            http::response_serializer<http::empty_body> serializer(head);
            // Sends the head alone. The body type is empty because the chunks are written by hand
            // in the loop below.
            auto [headError, h] = co_await http::async_write_header(stream, serializer, noThrow);
            if (headError)
                co_return;
            asio::steady_timer tick(stream.get_executor());
            // The time is checked before the wait, so the last event may go out up to one period
            // after `end`.
            for (long sequence = 1; std::chrono::steady_clock::now() < end; ++sequence) {
                tick.expires_after(config.eventPeriod);
                co_await tick.async_wait(noThrow);
                std::string event =
                    "data: {\"kind\":\"table\",\"seq\":" + std::to_string(sequence) + "}\n\n";
                auto [writeError, w] = co_await asio::async_write(
                    stream, http::make_chunk(asio::buffer(event)), noThrow);
                if (writeError)
                    co_return;
                // Counted only once the write has succeeded, so this total can be set against the
                // events the pages received.
                ++counts.eventsSent;
            }
            // The closing chunk is what lets a listener's parser finish. Without it the stream
            // would look cut off and not count as complete.
            co_await asio::async_write(stream, http::make_chunk_last(), noThrow);
            co_return;
        }
        http::response<http::string_body> answer{http::status::ok, 11};
        answer.set(http::field::content_type, "application/json");
        answer.body() = R"({"ok":true,"table":"12","total":125000})";
        // Sets Content-Length from the body, which lets the connection stay open for the next
        // call.
        answer.prepare_payload();
        auto [writeError, w] = co_await http::async_write(stream, answer, noThrow);
        if (writeError)
            co_return;
    }
}

// Accepts until the acceptor fails, giving each connection a coroutine of its own. These hold
// `config` and `counts` by reference, so main must keep both for as long as the context can run
// them.
asio::awaitable<void> upstream(tcp::acceptor& acceptor, const settings& config,
                               std::chrono::steady_clock::time_point end, figures& counts) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(noThrow);
        if (ec)
            co_return;
        asio::co_spawn(acceptor.get_executor(),
                       upstreamConnection(std::move(socket), config, end, counts), asio::detached);
    }
}

std::string hostHeader(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// One page connection calling GET /api/floor over and over until the end (at least once).
asio::awaitable<void> caller(int port, std::chrono::steady_clock::time_point end, figures& counts) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    auto [connectError] = co_await stream.socket().async_connect(
        {asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, noThrow);
    // A connection that cannot be made counts as one failed call.
    if (connectError) {
        ++counts.failedCalls;
        co_return;
    }
    http::request<http::empty_body> request{http::verb::get, "/api/floor", 11};
    request.set(http::field::host, hostHeader(port));
    beast::flat_buffer buffer;
    // The body runs before the time is looked at, so an `end` already in the past still makes
    // exactly one call; main relies on this for its last call.
    do {
        auto [writeError, w] = co_await http::async_write(stream, request, noThrow);
        http::response<http::string_body> answer;
        auto [readError, r] = co_await http::async_read(stream, buffer, answer, noThrow);
        // Any error or a status other than 200 ends this connection for good, so each caller adds
        // at most one failure, and the failed calls are also the number of connections lost.
        if (writeError || readError || answer.result_int() != 200) {
            ++counts.failedCalls;
            co_return;
        }
        ++counts.calls;
    } while (std::chrono::steady_clock::now() < end);
}

// Counts the events of `text` (whole "data: ...\n\n" blocks) and checks they come in order.
void countEvents(std::string& pending, long& expected, figures& counts) {
    // Takes whole blocks only; a block cut by the end of a read stays in `pending` until the rest
    // arrives.
    for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
        auto at = pending.find("\"seq\":");
        long sequence = 0;
        // 6 is the length of "seq": with its quotes and colon, and parsing stops at the closing
        // brace. A block without a number leaves 0, which counts as out of order because numbering
        // starts at 1.
        if (at != std::string::npos && at < end)
            std::from_chars(pending.data() + at + 6, pending.data() + end, sequence);
        if (sequence != expected)
            ++counts.eventsOutOfOrder;
        // Counting goes on from the number received, so one gap is reported once: after 1, 2, 4, 5
        // only the 4 is out of order, as 5 is expected next.
        expected = sequence + 1;
        ++counts.eventsReceived;
        pending.erase(0, end + 2);
    }
}

// One page's event stream, read to its end.
asio::awaitable<void> listener(int port, int number, figures& counts) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    auto [connectError] = co_await stream.socket().async_connect(
        {asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, noThrow);
    if (connectError)
        co_return;
    http::request<http::empty_body> request{http::verb::get,
                                            "/api/events?token=t" + std::to_string(number), 11};
    request.set(http::field::host, hostHeader(port));
    if (auto [ec, w] = co_await http::async_write(stream, request, noThrow); ec)
        co_return;
    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    // Beast limits the size of a body by default; a stream that runs for the whole soak must not
    // end because of that.
    parser.body_limit(boost::none);
    if (auto [ec, r] = co_await http::async_read_header(stream, buffer, parser, noThrow); ec)
        co_return;
    std::string pending;
    long expected = 1;
    char piece[4096];
    while (!parser.is_done()) {
        // The parser writes straight into `piece` and moves these fields on as it does, so both
        // are set again before every read.
        parser.get().body().data = piece;
        parser.get().body().size = sizeof piece;
        auto [ec, r] = co_await http::async_read_some(stream, buffer, parser, noThrow);
        // need_buffer only says that `piece` is full. The data is good and the loop goes on.
        if (ec && ec != http::error::need_buffer)
            co_return;
        // `size` now holds the room left over, so the difference is what was written: 4000 left of
        // 4096 means 96 new bytes.
        pending.append(piece, sizeof piece - parser.get().body().size);
        countEvents(pending, expected, counts);
    }
    // Reached only when the closing chunk has been read. A stream that fails to connect or breaks
    // off returns earlier and shows up as missing from this count.
    ++counts.streamsComplete;
}

settings readSettings(int argc, char** argv) {
    settings config;
    // Options are read as name and value pairs. An unknown name is skipped together with its
    // value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0)
            config.seconds = value;
        else if (std::strcmp(argv[i], "--connections") == 0)
            config.connections = value;
        else if (std::strcmp(argv[i], "--streams") == 0)
            config.streams = value;
    }
    return config;
}

double mib(long kib) {
    return kib / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    const settings config = readSettings(argc, argv);
    // This process holds both the pages' sockets and the POS server's side of the station's
    // connections: 1100 for the pages alone with the default settings.
    raiseOpenFileLimit();

    // The POS server's socket is bound before the station is forked, its threads only after.
    auto upstreamContext = std::make_unique<asio::io_context>(1);
    auto acceptor = std::make_unique<tcp::acceptor>(
        *upstreamContext, tcp::endpoint{asio::ip::make_address_v4("127.0.0.1"), 0});
    const int upstreamPort = acceptor->local_endpoint().port();
    stationChild station("http://127.0.0.1:" + std::to_string(upstreamPort));
    if (station.port() == 0) {
        std::fprintf(stderr, "proxy_soak: the station did not start\n");
        return 1;
    }
    // Lets the station settle after its start, so that the "before" figures do not catch it
    // halfway.
    std::this_thread::sleep_for(200ms);
    const long rssBefore = station.residentKiB();
    const int filesBefore = station.openFiles();

    figures counts;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(config.seconds);
    // Queued before the thread starts, because run() returns at once on a context that has no
    // work.
    asio::co_spawn(*upstreamContext, upstream(*acceptor, config, end, counts), asio::detached);
    std::thread upstreamThread([&] { upstreamContext->run(); });

    asio::io_context pages(1);
    // Listeners are given no end time: they finish when the POS server closes their streams, while
    // the callers watch `end` themselves.
    for (int i = 0; i < config.streams; ++i)
        asio::co_spawn(pages, listener(station.port(), i, counts), asio::detached);
    for (int i = 0; i < config.connections; ++i)
        asio::co_spawn(pages, caller(station.port(), end, counts), asio::detached);
    std::atomic<bool> pagesDone{false};
    std::thread pageThread([&] {
        // Returns when the last page coroutine has finished, or when main stops the context.
        pages.run();
        pagesDone = true;
    });

    long rssPeak = rssBefore;
    int filesPeak = filesBefore;
    // Waits at most 10 s past the end for streams that do not finish. The peaks are sampled every
    // 500 ms, so a shorter spike can be missed.
    while (!pagesDone && std::chrono::steady_clock::now() < end + 10s) {
        std::this_thread::sleep_for(500ms);
        rssPeak = std::max(rssPeak, station.residentKiB());
        filesPeak = std::max(filesPeak, station.openFiles());
    }
    pages.stop(); // a stream that never ended is left as it is (and shows in the figures)
    pageThread.join();
    // Includes the time the pages took to finish after `end`, so the calls per second are spread
    // over slightly more than the configured time.
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);

    // The POS server goes away; one more call makes the proxy look at its pooled connections
    // (closed now) and drop them, so that the descriptors after compare with those before.
    upstreamContext->stop();
    // The thread must be out of run() before the acceptor and the context it works on are
    // destroyed; the acceptor goes first because it refers to the context.
    upstreamThread.join();
    acceptor.reset();
    upstreamContext.reset(); // its connections close with it
    {
        // Separate figures, so that this call does not appear among the soak's failures.
        figures lastCall; // answered 502: nobody listens any more
        asio::io_context last;
        asio::co_spawn(last, caller(station.port(), {}, lastCall), asio::detached);
        last.run();
    }
    // Gives the station time to drop the closed connections before the "after" figures are read.
    std::this_thread::sleep_for(1s);
    const int inflightAfter = station.inflight();
    const long rssAfter = station.residentKiB();
    const int filesAfter = station.openFiles();

    std::printf("proxy soak: %d s, %d keep-alive connections calling, %d event streams "
                "(an event every %lld ms each)\n\n",
                config.seconds, config.connections, config.streams,
                static_cast<long long>(config.eventPeriod.count()));
    std::printf("%-34s %12s %12s %12s\n", "", "before", "peak", "after");
    std::printf("%-34s %12.1f %12.1f %12.1f\n", "station resident memory (MiB)", mib(rssBefore),
                mib(rssPeak), mib(rssAfter));
    std::printf("%-34s %12d %12d %12d\n", "station open descriptors", filesBefore, filesPeak,
                filesAfter);
    std::printf("\n%-34s %12ld  (%.0f/s)\n", "calls answered 200", counts.calls.load(),
                counts.calls.load() / took.count());
    std::printf("%-34s %12ld\n", "calls failed", counts.failedCalls.load());
    std::printf("%-34s %12ld\n", "events sent by the POS server", counts.eventsSent.load());
    std::printf("%-34s %12ld\n", "events received by the pages", counts.eventsReceived.load());
    std::printf("%-34s %12ld\n", "events out of order", counts.eventsOutOfOrder.load());
    std::printf("%-34s %9d/%d\n", "streams read to their end", counts.streamsComplete.load(),
                config.streams);
    std::printf("%-34s %12d\n", "requests in flight at the end", inflightAfter);
    std::printf("%-34s %12s\n", "station alive", station.alive() ? "yes" : "NO");
    return 0;
}
