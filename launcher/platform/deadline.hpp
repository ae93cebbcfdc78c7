#pragma once
#include <chrono>

// A moment after which an operation and the child processes it started are abandoned.
using deadline = std::chrono::steady_clock::time_point;

inline deadline deadlineIn(std::chrono::steady_clock::duration span) {
    return std::chrono::steady_clock::now() + span;
}
