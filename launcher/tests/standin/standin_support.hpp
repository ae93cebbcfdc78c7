#pragma once
// The plumbing of the stand-in WebView2 runtime: its call log, the failures it is told to stage,
// and the message-loop queue through which it answers, as the real runtime does.
#include <functional>
#include <string>
#include <string_view>
#include <windows.h>

namespace standin {

// Appends one line to the file named by TORMO_STANDIN_LOG: milliseconds since the runtime was
// loaded, a space, the text.
void log(std::string_view text);

// True when TORMO_STANDIN_FAIL (a comma-separated list) names `step`.
bool told(std::string_view step);

// The value of a "name=value" entry of TORMO_STANDIN_FAIL, or empty.
std::string toldValue(std::string_view name);

// Runs `work` later, from the message loop of the thread that called.
void later(std::function<void()> work, UINT delayMilliseconds = 0);

std::string utf8(const wchar_t* text);

// Live objects of the stand-in's own; logged when the process ends, so that a test can see
// every reference handed out was given back.
void objectMade();
void objectGone();

} // namespace standin
