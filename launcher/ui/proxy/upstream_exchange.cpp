#include "ui/proxy/upstream_exchange.hpp"

#include "ui/http_read.hpp"
#include "ui/proxy/answer_read.hpp"
#include "ui/proxy/answer_relay.hpp"
#include "ui/proxy/page_watch.hpp"
#include "ui/proxy/request_send.hpp"
#include "ui/proxy/upgrade_tunnel.hpp"
#include "ui/proxy_rules.hpp"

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

} // namespace

template <class Stream>
asio::awaitable<attemptEnd> exchangeOn(exchange& ex, upstreamConnection& connection,
                                       Stream& upstream, outgoing& out, bool mayRetry) {
    bool pageFailed = false;
    auto sendError = co_await sendRequest(ex, upstream, out, pageFailed);
    std::optional<upstreamFailure> sendFailure;
    if (sendError) {
        if (pageFailed)
            co_return attemptEnd{pageFailure(failStep::sending), false};
        sendFailure = failureOn(connection, sendError, failStep::sending);
        if (decide(*sendFailure, mayRetry) == verdict::retry)
            co_return attemptEnd{sendFailure, false};
        // The POS server stopped taking the request, perhaps because it has answered already
        // (a 401 to an upload, then closed): that answer is the page's. Without one: a failure.
        // The rest of the page's body will not be read, so its connection ends after this.
        if (!ex.parser.is_done())
            ex.keepAlive = false;
    }

    std::optional<watchScope> watch(std::in_place, ex, connection.socket());
    watch->arm();
    std::optional<answerParser> parser;
    const bool toHead = ex.request().method() == http::verb::head;
    for (;;) {
        auto ec = co_await readAnswerHead(upstream, connection.buffer, parser, toHead);
        if (ec) {
            if (watch->pageGone())
                co_return attemptEnd{pageFailure(), false};
            if (sendFailure)
                co_return attemptEnd{sendFailure, false};
            auto failure = failureOn(connection, ec, failStep::readingAnswer);
            failure.nothingRead = !parser->got_some() && connection.buffer.size() == 0;
            co_return attemptEnd{failure, false};
        }
        unsigned status = parser->get().result_int();
        if (status == 101 || status < 100 || status >= 200)
            break;
        // An interim answer (100 Continue, 103 Early Hints): the final one follows.
    }
    // An answer has begun: the call will not go again, so the request's headers can go now
    // instead of living as long as an event stream.
    out.message = {};

    if (parser->get().result_int() == 101) {
        if (sendError || !upgradeAccepted(parser->get(), out.upgrade, out.upgradeProtocol))
            co_return attemptEnd{
                upstreamFailure{failReason::badAnswer, failStep::readingAnswer, connection.address},
                false};
        // From here each side's end is passed on as a half-close, not as a reason to cut.
        watch.reset();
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
    if (checkAnswer(parser->get().result_int(), parser->get().version(), codingsOf(*parser),
                    toHead, ex.request().version()) != answerFit::relay)
        co_return attemptEnd{
            upstreamFailure{failReason::badAnswer, failStep::readingAnswer, connection.address},
            false};

    relayEnd relayed = co_await relayAnswer(ex, upstream, connection.buffer, *parser, *watch);
    if (watch->pageGone())
        co_return attemptEnd{pageFailure(), false};
    if (relayed.failure) {
        relayed.failure->address = connection.address;
        co_return attemptEnd{relayed.failure, false};
    }
    co_return attemptEnd{std::nullopt, relayed.reusable && !sendError};
}

template asio::awaitable<attemptEnd> exchangeOn<plainStream>(exchange&, upstreamConnection&,
                                                             plainStream&, outgoing&, bool);
template asio::awaitable<attemptEnd> exchangeOn<tlsStream>(exchange&, upstreamConnection&,
                                                           tlsStream&, outgoing&, bool);
