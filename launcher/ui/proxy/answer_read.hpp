#pragma once
// Reading the head of the POS server's answer off the wire.
#include "net/http_read.hpp"
#include "ui/proxy/answer_head.hpp"
#include "ui/proxy/upstream_connection.hpp"

#include <optional>

// Reads the next answer head into a fresh parser. A status line without a reason phrase
// ("HTTP/1.1 200") is taken as if it had an empty one, as common clients take it: the parser
// refuses it with the whole head already read and none of it used, so the head is completed in
// place and parsed once more.
template <class Stream>
asio::awaitable<beast::error_code> readAnswerHead(Stream& upstream, beast::flat_buffer& buffer,
                                                  std::optional<answerParser>& parser,
                                                  bool toHead) {
    for (bool completed = false;; completed = true) {
        parser.emplace();
        parser->header_limit(headerLimit);
        parser->body_limit(boost::none); // an event stream has no end in sight
        if (toHead)
            parser->skip(true); // the answer to HEAD has no body, whatever it declares
        auto ec = co_await httpRead::readHeader(upstream, buffer, *parser);
        if (ec != http::error::bad_status || completed || !completeStatusLine(buffer))
            co_return ec;
    }
}
