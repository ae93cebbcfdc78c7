/*
 * Performs one blocking GET and hands the response over in pieces: the status to onHead, then body
 * chunks to onBody. Session, connection and request are opened in that order, each from the one
 * before, and close in reverse on every return. Either handler can stop the transfer: a refusal
 * from onHead becomes the result, while false from onBody ends it as a success.
 */
#include "platform/http_stream.hpp"
#include "platform/windows/utf16.hpp"

#include <algorithm>
#include <memory>
#include <windows.h>
#include <winhttp.h>

namespace {

struct handleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using internetHandle = std::unique_ptr<void, handleCloser>;

errString failure(const std::string& url, const char* step) {
    // Read before the message is built, since later calls can overwrite the thread's last error.
    const DWORD code = GetLastError();
    return errString{"Get \"", url, "\": ", step, ": WinHTTP error ", std::to_string(code)};
}

// Never below 1, because WinHTTP takes 0 as no time limit, and never above the largest int. With
// 2.5 seconds left it gives 2500; past the deadline it gives 1.
int millisecondsLeft(deadline until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 1, 0x7fffffff));
}

// The first call only reports the size in bytes, closing null included; the second fills the text
// and reports the size without it. "OK" needs 6 bytes, then reports 4, which leaves two
// characters. A failed query gives empty text.
std::wstring queryText(HINTERNET request, DWORD what) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                        WINHTTP_NO_HEADER_INDEX);
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(bytes / sizeof(wchar_t));
    return text;
}

} // namespace

// WinHTTP follows redirects itself; its time limits are per step, so each step gets what is
// left of the overall limit.
result<> httpStream(const std::string& url, std::chrono::seconds limit, deadline until,
                    const httpStreamHandlers& handlers) {
    until = std::min(until, deadlineIn(limit));
    std::wstring wideUrl = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 asks for pointers into wideUrl instead of copies. The parts are not
    // null-terminated, so the strings below are built with their lengths, while wideUrl is still
    // alive.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts))
        return failure(url, "parse");
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The extra info holds the query, so "/a" and "?b=1" are requested as "/a?b=1".
    std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    internetHandle session(WinHttpOpen(L"Tormo", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return failure(url, "open");
    internetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection)
        return failure(url, "connect");
    DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    internetHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              secure));
    if (!request)
        return failure(url, "request");

    auto stepLimit = [&] {
        int left = millisecondsLeft(until);
        WinHttpSetTimeouts(request.get(), left, left, left, left);
    };
    stepLimit();
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return failure(url, "send");

    DWORD code = 0;
    DWORD size = sizeof code;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
    std::string reason = narrow(queryText(request.get(), WINHTTP_QUERY_STATUS_TEXT));
    // The reason can be empty, as in HTTP/2, and then no trailing space is left: "404 Not Found"
    // or just "404".
    std::string line = std::to_string(code) + (reason.empty() ? "" : " " + reason);
    if (auto accepted = handlers.onHead(httpStatus{static_cast<int>(code), line}); !accepted)
        return accepted;

    std::string buffer(std::size_t{64} * 1024, '\0');
    for (;;) {
        // Needed besides the step limits: millisecondsLeft still grants 1 ms after the deadline,
        // so a body that keeps arriving could otherwise run past it.
        if (std::chrono::steady_clock::now() >= until)
            return errString{"Get \"", url, "\": time limit exceeded while reading the body"};
        stepLimit();
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                             &read))
            return failure(url, "read");
        // A successful read of zero bytes marks the end of the body.
        if (read == 0 || !handlers.onBody(std::string_view(buffer.data(), read)))
            return {};
    }
}
