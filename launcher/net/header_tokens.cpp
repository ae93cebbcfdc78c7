#include "net/header_tokens.hpp"

#include <cctype>

namespace {

// std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
// first.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

void appendTokens(std::string_view value, std::vector<std::string>& tokens) {
    size_t start = 0;
    // After a trailing comma `start` equals the size; that last piece is empty and is dropped like
    // any other empty token.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        // Without a comma the count is huge, and substr cuts it to the end of the value.
        std::string_view token = value.substr(start, comma - start);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
            token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
            token.remove_suffix(1);
        if (!token.empty()) {
            std::string text(token);
            for (char& c : text)
                c = lower(c);
            tokens.push_back(std::move(text));
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
}

bool hasToken(const std::vector<std::string>& tokens, std::string_view token) {
    for (const std::string& t : tokens)
        if (equalsIgnoringCase(t, token))
            return true;
    return false;
}

bool keepsConnectionOpen(const std::vector<std::string>& connectionTokens, unsigned version) {
    if (hasToken(connectionTokens, "close"))
        return false;
    return version >= 11 || hasToken(connectionTokens, "keep-alive");
}
