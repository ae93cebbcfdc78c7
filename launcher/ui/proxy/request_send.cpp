#include "ui/proxy/request_send.hpp"

#include "net/http_read.hpp"
#include "ui/proxy/head_text.hpp"
#include "ui/proxy/piece_buffer.hpp"
#include "ui/proxy/send_at_once.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <type_traits>

namespace {

// Tells the page to go on with its body when it asked to be told.
asio::awaitable<bool> sendContinue(exchange& ex) {
    if (ex.continueSent || ex.request()[http::field::expect] != "100-continue")
        co_return true;
    // Set before the write and kept on the exchange, so another send for the same exchange does
    // not repeat the interim answer.
    ex.continueSent = true;
    static constexpr std::string_view line = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [ec, n] = co_await asio::async_write(ex.stream, asio::buffer(line), noThrow);
    co_return !ec;
}

} // namespace

template <class Stream>
asio::awaitable<boost::system::error_code> sendRequest(exchange& ex, Stream& upstream,
                                                       outgoing& out, bool& pageFailed) {
    if (!out.hasBody) {
        // The common call: its head alone, in one write of its own bytes.
        std::string head;
        head.reserve(512);
        headText::append(head, out.message);
        // A plain connection takes it straight from its socket; TLS goes through its layer.
        if constexpr (std::is_same_v<Stream, serverStream>) {
            if (upstream.tls() == nullptr)
                co_return co_await sendAtOnce::write(upstream.socket(), asio::buffer(head));
        }
        auto [ec, n] = co_await asio::async_write(upstream, asio::buffer(head), noThrow);
        co_return ec;
    }
    http::request_serializer<http::buffer_body> serializer(out.message);
    out.message.body().data = nullptr;
    out.message.body().more = out.hasBody;
    auto [headerError, n] = co_await http::async_write_header(upstream, serializer, noThrow);
    if (headerError)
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
        auto [readError, r] =
            co_await httpRead::readSome(ex.stream, ex.buffer, parser, pieceBuffer::size());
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

struct sendingState {
    // The timer does not expire by itself, so a wait on it ends only by cancellation.
    explicit sendingState(const asio::any_io_executor& executor)
        : ended(executor, asio::steady_timer::time_point::max()) {}
    bool started = false;
    bool done = false;
    bool cutShort = false;
    bool pageFailed = false;
    boost::system::error_code error;
    asio::cancellation_signal cut;
    asio::steady_timer ended; // cancelled when the task ends
};

namespace {

template <class Stream>
asio::awaitable<void> sendTask(exchange& ex, Stream& upstream, outgoing& out, watchScope& watch,
                               std::shared_ptr<sendingState> state) {
    bool pageFailed = false;
    auto ec = co_await sendRequest(ex, upstream, out, pageFailed);
    // The outcome of a cut sending is dropped: it must not show as a failure, arm the watch or
    // cancel the upstream socket.
    if (state->cutShort)
        co_return;
    state->error = ec;
    state->pageFailed = pageFailed;
    // An error on the upstream side alone leaves the socket as it is, since an answer sent before
    // it may still be read.
    if (!ec) {
        watch.arm(); // the body has been read whole: nothing else reads the page's connection now
    } else if (pageFailed) {
        // The page's request broke off: the wait for the answer ends too.
        boost::system::error_code ignored;
        rawSocket(upstream).cancel(ignored);
    }
}

} // namespace

template <class Stream>
requestSending<Stream>::requestSending(exchange& ex, Stream& upstream, outgoing& out,
                                       watchScope& watch)
    : ex_(ex), upstream_(upstream), out_(out), watch_(watch),
      state_(std::make_shared<sendingState>(ex.stream.get_executor())) {}

template <class Stream> void requestSending<Stream>::start() {
    state_->started = true;
    auto state = state_;
    asio::co_spawn(ex_.stream.get_executor(), sendTask(ex_, upstream_, out_, watch_, state),
                   asio::bind_cancellation_slot(state->cut.slot(), [state](std::exception_ptr) {
                       // A task cut short ends with the exception its next wait throws.
                       state->done = true;
                       // Comes after done is set, so that a woken stop() finds the task ended.
                       state->ended.cancel();
                   }));
}

template <class Stream> bool requestSending<Stream>::running() const {
    return state_->started && !state_->done;
}

template <class Stream> asio::awaitable<void> requestSending<Stream>::stop() {
    if (running()) {
        state_->cutShort = true;
        state_->cut.emit(asio::cancellation_type::terminal);
    }
    // Cancelling the timer wakes only a wait already pending, so done is checked before each wait.
    while (running())
        co_await state_->ended.async_wait(noThrow);
}

// stop() leaves cutShort unset when the task had already ended, so a real failure still shows
// after it.
template <class Stream> bool requestSending<Stream>::failed() const {
    return state_->done && !state_->cutShort && state_->error;
}

template <class Stream> bool requestSending<Stream>::pageFailed() const {
    return failed() && state_->pageFailed;
}

template <class Stream> const boost::system::error_code& requestSending<Stream>::error() const {
    return state_->error;
}

template class requestSending<serverStream>;

template asio::awaitable<boost::system::error_code>
sendRequest<serverStream>(exchange&, serverStream&, outgoing&, bool&);
