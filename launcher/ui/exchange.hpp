#pragma once
// One request on a connection of the loopback UI server, as the handlers see it. Only the
// files that speak HTTP on the wire include this.
#include "ui/page_buffer.hpp"
#include "ui/page_socket.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <string>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using requestParser = http::request_parser<http::buffer_body>;

struct exchange {
    pageSocket& stream;    // the page's connection
    pageBuffer& buffer;    // bytes read from the page's connection but not yet used
    requestParser& parser; // holds the request head; the body is still to be read
    std::string path;      // decoded path
    std::string rawPath;   // path as sent
    std::string rawQuery;  // query as sent, without "?"
    tcp::endpoint peer;

    bool keepAlive = true;     // cleared when the connection must end after this exchange
    bool continueSent = false; // "100 Continue" already written to the page

    const http::request<http::buffer_body>& request() const { return parser.get(); }
};

// Writes a complete answer with a fixed body (Content-Length and Date set here).
asio::awaitable<void> writeAnswer(exchange& ex, http::response<http::string_body>& response);
