/*
 * Waits for idleness by polling: it sleeps a whole period before each look, so the end is noticed
 * up to a period late.
 */
#include "idle_exit.hpp"

#include <thread>

idleClock realIdleClock() {
    return {[](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); },
            [] { return uiActivity::wallClockNow(); }};
}

void waitUntilIdle(const uiActivity& activity, const idleClock& clock,
                   std::chrono::nanoseconds period, std::chrono::nanoseconds limit) {
    do {
        clock.sleep(period);
    } while (activity.idleAt(clock.now()) <= limit);
}
