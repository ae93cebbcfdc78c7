#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The outcome of one GET.
struct httpGetResult {
    bool answered = false; // a response head arrived (any status)
    unsigned status = 0;
    std::string body; // read only when asked for; may be cut off by the time limit
    bool bodyComplete = false;
};

enum class bodyWanted { no, yes };

// Tells, from the body read so far, that the rest is not needed.
using bodyEnough = std::function<bool(std::string_view bodySoFar)>;

// Sends one GET to `url` (http or https) with no headers of our own beyond Host, under one
// time limit covering connecting, the request, the response head and, when wanted, the body.
// The body counts as complete at its end, or as soon as `enough` says so. Transport errors, an
// unusable URL and the time limit all give answered == false (or, for a body cut off by the
// limit, bodyComplete == false).
httpGetResult httpGet(const std::string& url, std::chrono::milliseconds limit, bodyWanted body,
                      const bodyEnough& enough = {});
