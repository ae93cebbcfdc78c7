#include "ui/proxy/upstream_exchange.hpp"

#include "net/http_read.hpp"
#include "ui/proxy/answer_read.hpp"
#include "ui/proxy/answer_relay.hpp"
#include "ui/proxy/page_watch.hpp"
#include "ui/proxy/proxy_rules.hpp"
#include "ui/proxy/request_send.hpp"
#include "ui/proxy/upgrade_tunnel.hpp"

#include <optional>
#include <vector>

namespace {

upstreamFailure failureOn(const upstreamConnection& connection, const boost::system::error_code& ec,
                          failStep step) {
    return {reasonOf(ec), step, connection.address};
}

upstreamFailure pageFailure(failStep step = failStep::readingAnswer) {
    upstreamFailure failure;
    failure.step = step;
    failure.pageSide = true;
    return failure;
}

// Reads the POS server's answer up to the head of its final answer: interim ones (100 Continue,
// 103 Early Hints) are passed over.
template <class Stream>
asio::awaitable<boost::system::error_code>
readFinalHead(exchange& ex, upstreamConnection& connection, Stream& upstream,
              std::optional<answerParser>& parser) {
    const bool toHead = ex.request().method() == http::verb::head;
    for (;;) {
        auto ec = co_await readAnswerHead(upstream, connection.buffer, parser, toHead);
        if (ec)
            co_return ec;
        unsigned status = parser->get().result_int();
        if (status == 101 || status < 100 || status >= 200)
            co_return ec;
    }
}

} // namespace

template <class Stream>
asio::awaitable<attemptEnd> exchangeOn(exchange& ex, upstreamConnection& connection,
                                       Stream& upstream, outgoing& out,
                                       const retryPolicy& retries) {
    // The page is watched from the first byte passed on: a page that goes while the POS server
    // holds the call (or has stopped taking its body) ends the call at once.
    watchScope watch(ex, connection.socket());
    std::optional<requestSending<Stream>> sending;
    boost::system::error_code sendError;
    std::optional<upstreamFailure> sendFailure;
    if (out.hasBody) {
        // The body goes on its own task while the answer is read: the POS server may answer
        // before it has taken all of it, or stop taking it.
        watch.armLooking();
        sending.emplace(ex, upstream, out, watch);
        sending->start();
    } else {
        watch.arm();
        bool pageFailed = false;
        sendError = co_await sendRequest(ex, upstream, out, pageFailed);
        if (sendError) {
            if (watch.pageGone())
                co_return attemptEnd{pageFailure(), false};
            sendFailure = failureOn(connection, sendError, failStep::sending);
            if (retries.decide(*sendFailure, connection.reused) == verdict::retry)
                co_return attemptEnd{sendFailure, false};
        }
    }

    std::optional<answerParser> parser;
    auto ec = co_await readFinalHead(ex, connection, upstream, parser);
    // An answer that came before the whole body was sent: the rest of the body is not sent (the
    // POS server has decided), and this connection to the POS server carries nothing more.
    bool answeredEarly = false;
    if (sending) {
        answeredEarly = !ec && sending->running();
        co_await sending->stop();
        if (sending->pageFailed())
            co_return attemptEnd{pageFailure(failStep::sending), false};
        if (sending->failed()) {
            sendError = sending->error();
            sendFailure = failureOn(connection, sendError, failStep::sending);
        }
    }
    // The POS server stopped taking the request, perhaps because it has answered already (a 401
    // to an upload, then closed): that answer is the page's. Without one: a failure. The rest of
    // the page's body will not be read, so its connection ends after the answer.
    if ((sendError || answeredEarly) && !ex.parser.is_done())
        ex.keepAlive = false;
    if (ec) {
        if (watch.pageGone())
            co_return attemptEnd{pageFailure(), false};
        if (sendFailure)
            co_return attemptEnd{sendFailure, false};
        auto failure = failureOn(connection, ec, failStep::readingAnswer);
        failure.nothingRead = !parser->got_some() && connection.buffer.size() == 0;
        co_return attemptEnd{failure, false};
    }
    watch.arm();
    // An answer has begun: the call will not go again, so the request's headers can go now
    // instead of living as long as an event stream.
    out.message = {};

    if (parser->get().result_int() == 101) {
        if (sendError || answeredEarly ||
            !upgradeAccepted(parser->get(), out.upgrade, out.upgradeProtocol))
            co_return attemptEnd{
                upstreamFailure{failReason::badAnswer, failStep::readingAnswer, connection.address},
                false};
        // From here each side's end is passed on as a half-close, not as a reason to cut.
        watch.disarm();
        // The upgrade answer goes to the page as it is, with its Connection and Upgrade.
        http::response<http::empty_body> switching{http::status::switching_protocols, 11};
        for (const auto& field : parser->get())
            switching.insert(field.name_string(), field.value());
        auto [ec, n] = co_await http::async_write(ex.stream, switching, noThrow);
        if (ec) {
            ex.keepAlive = false;
            co_return attemptEnd{};
        }
        co_await tunnel(ex, upstream, connection.buffer);
        co_return attemptEnd{};
    }

    // A status that is none, or a body whose end the page could not be told: nothing of it
    // reaches the page, and the connection is not used again.
    const bool toHead = ex.request().method() == http::verb::head;
    if (checkAnswer(parser->get().result_int(), parser->get().version(), codingsOf(*parser), toHead,
                    ex.request().version()) != answerFit::relay)
        co_return attemptEnd{
            upstreamFailure{failReason::badAnswer, failStep::readingAnswer, connection.address},
            false};

    relayEnd relayed = co_await relayAnswer(ex, upstream, connection.buffer, *parser, watch);
    if (watch.pageGone())
        co_return attemptEnd{pageFailure(), false};
    if (relayed.failure) {
        relayed.failure->address = connection.address;
        co_return attemptEnd{relayed.failure, false};
    }
    co_return attemptEnd{std::nullopt, relayed.reusable && !sendError && !answeredEarly};
}

template asio::awaitable<attemptEnd> exchangeOn<serverStream>(exchange&, upstreamConnection&,
                                                              serverStream&, outgoing&,
                                                              const retryPolicy&);
