/*
 * Performs one blocking GET with libcurl and hands the answer to the caller's handlers as it
 * arrives. The header callback keeps the latest status line, the first body bytes make onHead run
 * with it, and the bytes reach onBody only if onHead succeeded. A transfer on the stack carries
 * this state between the callbacks and the final decision on which outcome to return.
 */
#include "platform/http_stream.hpp"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

namespace {

struct transfer {
    const httpStreamHandlers& handlers;
    CURL* curl;
    std::string lastStatusLine{}; // of the answer being read; redirects replace it
    bool headSeen = false;
    bool stoppedByReader = false;
    result<> headOutcome{};
};

// "HTTP/1.1 403 Forbidden\r\n" -> "403 Forbidden"; "HTTP/2 403\r\n" -> "403".
std::string statusTextOf(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    auto space = line.find(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

// Reports the head once the body of the final answer starts, or at the end for a body-less one.
bool reportHead(transfer& t) {
    // onHead runs at most once; later chunks get its stored outcome.
    if (t.headSeen)
        return t.headOutcome.has_value();
    t.headSeen = true;
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    t.headOutcome =
        t.handlers.onHead(httpStatus{static_cast<int>(code), statusTextOf(t.lastStatusLine)});
    return t.headOutcome.has_value();
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<transfer*>(user);
    std::string_view line(data, size * count);
    // Header lines of redirect answers come through here too, so the last status line seen belongs
    // to the final answer.
    if (line.starts_with("HTTP/"))
        t.lastStatusLine = line;
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<transfer*>(user);
    // Taking fewer bytes than offered makes libcurl abort with CURLE_WRITE_ERROR, so returning 0
    // is how a handler stops the transfer.
    if (!reportHead(t))
        return 0;
    if (!t.handlers.onBody(std::string_view(data, size * count))) {
        t.stoppedByReader = true;
        return 0;
    }
    return size * count;
}

} // namespace

result<> httpStream(const std::string& url, std::chrono::seconds limit, deadline until,
                    const httpStreamHandlers& handlers) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return errString{"curl: initialisation failed"};

    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // The lower bound matters because libcurl reads a timeout of 0 as no limit. With the deadline
    // 5 s past, -5000 ms becomes 1 ms; with 90 s left and a limit of 30 s, the budget is 30 s.
    auto budget = std::clamp<std::chrono::milliseconds>(left, std::chrono::milliseconds(1), limit);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return errString{"curl: no handle"};
    transfer t{handlers, curl.get()};
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(budget.count()));
    // Keeps libcurl from using signals for timeouts, which would be unsafe in a threaded process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &t);

    CURLcode performed = curl_easy_perform(curl.get());
    // Checked before the curl code: a refusal by onHead also ends as CURLE_WRITE_ERROR, and the
    // handler's own error must win.
    if (!t.headOutcome)
        return t.headOutcome;
    // A reader that has had enough counts as success, not as a failed transfer.
    if (performed == CURLE_WRITE_ERROR && t.stoppedByReader)
        return {};
    if (performed != CURLE_OK)
        return errString{"Get \"", url, "\": ", detail[0] ? detail : curl_easy_strerror(performed)};
    // Does the reporting for an answer without a body; otherwise it changes nothing.
    reportHead(t);
    return t.headOutcome;
}
