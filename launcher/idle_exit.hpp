#pragma once
#include "ui/activity.hpp"

#include <chrono>
#include <functional>

// The clock that browser mode waits with; tests substitute a simulated one.
struct idleClock {
    std::function<void(std::chrono::nanoseconds)> sleep;
    std::function<std::int64_t()> now; // wall clock, ns since the epoch
};

idleClock realIdleClock();

// Browser mode has no window to close, so the launcher ends once the page stops calling:
// sleep `period`, then look at the idle time; return as soon as it is strictly longer than
// `limit`.
void waitUntilIdle(const uiActivity& activity, const idleClock& clock,
                   std::chrono::nanoseconds period = std::chrono::seconds(30),
                   std::chrono::nanoseconds limit = std::chrono::seconds(300));
