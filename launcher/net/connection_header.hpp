#pragma once
// What a message's Connection header says, read from every line of it: a sender may spread its
// list over several lines. Beast's keep_alive() of a message reads the first line only, and its
// parser's lets an HTTP/1.0 "keep-alive" win over a "close".
#include "net/header_tokens.hpp"

#include <boost/beast/http/fields.hpp>
#include <string>
#include <vector>

// The tokens of every Connection line of `head`, in order, lower case.
inline std::vector<std::string> connectionTokensOf(const boost::beast::http::fields& head) {
    std::vector<std::string> tokens;
    for (const auto& field : head)
        if (field.name() == boost::beast::http::field::connection)
            appendTokens(field.value(), tokens);
    return tokens;
}

// Whether the connection that carried `head` (a message of HTTP `version`) stays open after it.
inline bool keepsConnectionOpen(const boost::beast::http::fields& head, unsigned version) {
    return keepsConnectionOpen(connectionTokensOf(head), version);
}
