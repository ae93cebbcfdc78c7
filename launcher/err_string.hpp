#pragma once
#include <boost/system/result.hpp>
#include <initializer_list>
#include <string>
#include <string_view>

// An error that is nothing but its text; the text is what gets logged.
//
// It is made with braces from one or more pieces of text, which are joined:
// errString{"mkdir ", folder, ": ", reason}. It takes a list rather than a string so that no
// value converts into an error by itself (a path or a URL would, through a constructor taking
// text): a result whose value is text keeps its value and its error apart.
struct errString {
    errString() = default;
    errString(std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces)
            text += piece;
    }
    std::string text;
};

// The outcome of every launcher operation that can fail: its value, or why there is none.
// result<> is the outcome of an operation that yields nothing on success. Check it (it is true
// on success), then read the value with * or ->, the error with error(). Not value(): it would
// throw the error, and with errString it does not even compile.
//
// E is errString but where a caller acts on the kind of failure (a file tree tells a missing
// file from a refused one).
template <class T = void, class E = errString> using result = boost::system::result<T, E>;
