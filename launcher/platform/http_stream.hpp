#pragma once
#include "err_string.hpp"
#include "platform/deadline.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The final answer's status after redirects: the code and its status line text, "403
// Forbidden" (just the code when the server sent no reason).
struct httpStatus {
    int code = 0;
    std::string line;
};

struct httpStreamHandlers {
    // Called once the final answer's head has arrived; an error ends the transfer with it.
    std::function<result<>(const httpStatus&)> onHead;
    // Called with each piece of the body; false ends the transfer early, which is not an error.
    std::function<bool(std::string_view)> onBody;
};

// GET `url`, following redirects, with a fresh client whose overall limit (connection,
// request, answer and body) is `limit`, and never past `until`. Errors are transport errors
// or the one returned by onHead.
result<> httpStream(const std::string& url, std::chrono::seconds limit, deadline until,
                    const httpStreamHandlers& handlers);
