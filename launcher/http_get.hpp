#pragma once
#include "err_string.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The answer to one GET.
struct httpAnswer {
    unsigned status = 0;
    std::string body; // complete; empty when the body was not asked for
};

enum class bodyWanted { no, yes };

// Tells, from the body read so far, that the rest is not needed.
using bodyEnough = std::function<bool(std::string_view bodySoFar)>;

// Sends one GET to `url` (http or https) with no headers of our own beyond Host, under one
// time limit covering connecting, the request, the response head and, when wanted, the body.
// The body counts as complete at its end, or as soon as `enough` says so. Any status is an
// answer. The error tells what went wrong: an unusable URL, a transport error, or the time
// limit (which also cuts off a wanted body, and then no answer is given).
result<httpAnswer> httpGet(const std::string& url, std::chrono::milliseconds limit, bodyWanted body,
                           const bodyEnough& enough = {});
