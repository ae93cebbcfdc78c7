#pragma once
// A message head as the bytes Beast's serializer writes for it, appended to a string: the proxy
// sends a head (with a small body after it) in one write of its own, without a serializer's
// buffer sequences. Beast only: the fuzz targets take it as it is.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <string>

namespace headText {

namespace http = boost::beast::http;

inline void appendVersion(std::string& out, unsigned version) {
    out += "HTTP/";
    out += static_cast<char>('0' + version / 10);
    out += '.';
    out += static_cast<char>('0' + version % 10);
}

// Each field as it is stored, "Name: value", then the blank line that ends the head.
inline void appendFields(std::string& out, const http::fields& fields) {
    for (const auto& field : fields) {
        out += field.name_string();
        out += ": ";
        out += field.value();
        out += "\r\n";
    }
    out += "\r\n";
}

inline void append(std::string& out, const http::request_header<>& head) {
    out += head.method_string();
    if (!head.target().empty()) {
        out += ' ';
        out += head.target();
    }
    out += ' ';
    appendVersion(out, head.version());
    out += "\r\n";
    appendFields(out, head);
}

inline void append(std::string& out, const http::response_header<>& head) {
    appendVersion(out, head.version());
    const unsigned code = head.result_int();
    out += ' ';
    out += static_cast<char>('0' + code / 100);
    out += static_cast<char>('0' + (code / 10) % 10);
    out += static_cast<char>('0' + code % 10);
    out += ' ';
    // An empty reason is the status's own phrase, as Beast writes it.
    const auto reason = head.reason();
    out += reason.empty() ? http::obsolete_reason(static_cast<http::status>(code)) : reason;
    out += "\r\n";
    appendFields(out, head);
}

} // namespace headText
