#include "ui/proxy/answer_relay.hpp"

#include "net/http_read.hpp"
#include "ui/proxy/answer_head.hpp"
#include "ui/proxy/head_text.hpp"
#include "ui/proxy/piece_buffer.hpp"
#include "ui/proxy/send_at_once.hpp"

#include <array>
#include <charconv>

namespace {

void cutAfterStart(exchange& ex) {
    // Cut the page's connection without a proper end, so that it sees a network error.
    // What was already written still reaches the page; the missing end tells it the rest is lost.
    ex.keepAlive = false;
    boost::system::error_code ignored;
    ex.stream.shutdown(tcp::socket::shutdown_both, ignored);
    ex.stream.close(ignored);
}

// The POS server's answer broke off after it had begun. Unless the page has gone already, it is
// cut, its head sent first when nothing has reached it yet (`head` still holds it).
asio::awaitable<relayEnd> breakOff(exchange& ex, const std::string& head, bool pageGone,
                                   const boost::system::error_code& ec) {
    ex.keepAlive = false;
    upstreamFailure failure{reasonOf(ec), failStep::relaying};
    failure.pageSide = pageGone;
    if (pageGone)
        co_return relayEnd{false, failure};
    if (!head.empty())
        co_await asio::async_write(ex.stream, asio::buffer(head), noThrow);
    cutAfterStart(ex);
    co_return relayEnd{false, failure};
}

// The line that opens a chunk of `size` bytes, as Beast writes it: the size in lower-case hex.
std::size_t chunkSizeLine(std::size_t size, std::array<char, 20>& line) {
    auto [end, ec] = std::to_chars(line.data(), line.data() + line.size() - 2, size, 16);
    end[0] = '\r';
    end[1] = '\n';
    return static_cast<std::size_t>(end + 2 - line.data());
}

// What the next read of the answer asks for, from the body bytes the last read left waiting. While
// the body streams in (that read filled at least half of what it asked for) a whole piece: a large
// answer then moves in a few large reads and writes instead of the buffer's 512 bytes. When it
// trickles (an event stream between events) reads go back to small.
std::size_t nextReadRoom(const beast::flat_buffer& buffer, std::size_t lastRoom) {
    constexpr std::size_t small = 512;
    return buffer.size() >= std::max(lastRoom, small) / 2 ? pieceBuffer::size() : 0;
}

// Whether the answer's whole body came with its head: a length the page is told as it is, and
// all of it read already (the station's small JSON answers).
bool wholeBodyRead(const answerParser& parser, const beast::flat_buffer& buffer) {
    constexpr std::size_t largestInOneWrite = std::size_t{64} * 1024;
    const auto length = parser.content_length();
    return !parser.chunked() && length && *length <= buffer.size() && *length <= largestInOneWrite;
}

// The common answer, a head without a body or with the whole body read: head and body leave in
// one write of our own bytes, the body parsed straight in after the head.
asio::awaitable<relayEnd> relayWhole(exchange& ex, beast::flat_buffer& upstreamBuffer,
                                     answerParser& parser, bool noBody, watchScope& watch) {
    auto& response = parser.get();
    const std::size_t length = noBody ? 0 : static_cast<std::size_t>(*parser.content_length());
    std::string bytes;
    bytes.reserve(512 + length);
    headText::append(bytes, response);
    if (!noBody) {
        const std::size_t headSize = bytes.size();
        bytes.resize(headSize + length);
        response.body().data = bytes.data() + headSize;
        response.body().size = length;
        beast::error_code ec;
        upstreamBuffer.consume(httpRead::putSafely(parser, upstreamBuffer.data(), ec));
        if ((ec && ec != http::error::need_buffer) || !parser.is_done()) {
            // Not what its length said: the page gets the head and a cut, as for any answer that
            // breaks off.
            ex.keepAlive = false;
            bytes.resize(headSize);
            co_await asio::async_write(ex.stream, asio::buffer(bytes), noThrow);
            cutAfterStart(ex);
            co_return relayEnd{false, upstreamFailure{reasonOf(ec), failStep::relaying}};
        }
    }
    if (parser.is_done())
        watch.disarm();
    if (co_await sendAtOnce::write(ex.stream, asio::buffer(bytes))) {
        ex.keepAlive = false; // the page went away
        co_return relayEnd{};
    }
    co_return relayEnd{parser.is_done() && parser.keep_alive(), std::nullopt};
}

// Relays the answer whose head `parser` holds: the head made the page's, then the body.
template <class Stream>
asio::awaitable<relayEnd> relayHeadAndBody(exchange& ex, Stream& upstream,
                                           beast::flat_buffer& upstreamBuffer, answerParser& parser,
                                           watchScope& watch) {
    // The answer goes to the page as the parser holds it, less what is not the page's: no copy
    // of its headers. The parser keeps the body's framing apart from the fields, and it writes
    // body pieces to where the loop below points it, between the writes to the page.
    auto& response = parser.get();
    const bool noBody =
        !prepareRelayedHead(response, parser, ex.request().version(),
                            ex.request().method() == http::verb::head, ex.keepAlive);

    if (noBody || wholeBodyRead(parser, upstreamBuffer))
        co_return co_await relayWhole(ex, upstreamBuffer, parser, noBody, watch);

    // The body goes on in the page's framing: chunks when its head says so (the POS server's
    // chunks, or a body that ends with its connection), else the bytes as they come.
    const bool chunked = response.chunked();
    std::string head; // until sent
    headText::append(head, response);

    // When body bytes came with the head (a small answer), head and body leave in one write;
    // otherwise the head goes at once, so that an event stream's page sees it without delay.
    if (upstreamBuffer.size() == 0) {
        auto [headerError, h] = co_await asio::async_write(ex.stream, asio::buffer(head), noThrow);
        if (headerError) {
            ex.keepAlive = false;
            co_return relayEnd{};
        }
        head = std::string{};
    }
    // A relay buffer is lent only while body bytes wait to be passed on: an event stream
    // between two events holds none. Without one, the parser reads what arrives (however
    // little: each event passes on at once) and stops where body bytes begin; with one, it
    // takes them from what was read, without waiting.
    std::size_t room = 0;
    while (!parser.is_done()) {
        parser.get().body().data = nullptr;
        parser.get().body().size = 0;
        // A stream that waits for its next event holds a small buffer, not what a burst grew.
        if (room == 0 && upstreamBuffer.size() == 0 && upstreamBuffer.capacity() > 1024)
            upstreamBuffer.shrink_to_fit();
        auto [readError, r] = co_await httpRead::readSome(upstream, upstreamBuffer, parser, room);
        if (readError && readError != http::error::need_buffer)
            co_return co_await breakOff(ex, head, watch.pageGone(), readError);
        if (readError != http::error::need_buffer)
            continue;
        room = nextReadRoom(upstreamBuffer, room);
        pieceBuffer piece;
        parser.get().body().data = piece.data();
        parser.get().body().size = pieceBuffer::size();
        auto [parseError, p] = co_await httpRead::readSome(upstream, upstreamBuffer, parser);
        if (parseError && parseError != http::error::need_buffer)
            co_return co_await breakOff(ex, head, watch.pageGone(), parseError);
        if (parser.is_done())
            watch.disarm();
        std::size_t got = pieceBuffer::size() - parser.get().body().size;
        if (got == 0)
            continue; // an empty chunk would end the body early
        std::array<char, 20> sizeLine{};
        const std::size_t sizeLength = chunked ? chunkSizeLine(got, sizeLine) : 0;
        const std::array<asio::const_buffer, 4> pieces{
            asio::buffer(head), asio::buffer(sizeLine.data(), sizeLength),
            asio::buffer(piece.data(), got), asio::buffer("\r\n", chunked ? 2 : 0)};
        // Sent before the next read: the piece goes back at once, so that streams that get
        // their events together do not hold a relay buffer each.
        if (co_await sendAtOnce::write(ex.stream, pieces)) {
            ex.keepAlive = false; // the page went away
            co_return relayEnd{};
        }
        if (!head.empty())
            head = std::string{};
    }
    watch.disarm();
    // The last chunk, without trailers; a body of known length has ended with its last byte.
    // (The head is still here only when the body had no byte at all.)
    const std::array<asio::const_buffer, 2> end{asio::buffer(head),
                                                asio::buffer("0\r\n\r\n", chunked ? 5 : 0)};
    if (asio::buffer_size(end) > 0) {
        auto [endError, e] = co_await asio::async_write(ex.stream, end, noThrow);
        if (endError)
            ex.keepAlive = false;
    }
    co_return relayEnd{parser.keep_alive(), std::nullopt};
}

} // namespace

template <class Stream>
asio::awaitable<relayEnd>
relayAnswer(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer,
            http::response_parser<http::buffer_body>& parser, watchScope& watch) {
    // Read before the head becomes the page's, which takes the POS server's Connection lines
    // away: "close" in any of them, and the connection carries no other call.
    const bool posKeepsOpen = keepsConnectionOpen(parser.get(), parser.get().version());
    relayEnd end = co_await relayHeadAndBody(ex, upstream, upstreamBuffer, parser, watch);
    end.reusable = end.reusable && posKeepsOpen;
    co_return end;
}

template asio::awaitable<relayEnd>
relayAnswer<serverStream>(exchange&, serverStream&, beast::flat_buffer&,
                          http::response_parser<http::buffer_body>&, watchScope&);
