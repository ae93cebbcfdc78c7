#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

// How busy the loopback UI server is: the request tasks write it, the main thread reads it to
// decide when browser mode has been idle long enough. Atomic fields only, never a lock.
struct uiActivity {
    std::atomic<std::int32_t> inflight{0};  // requests past the host check, not yet finished
    std::atomic<std::int64_t> lastTouch{0}; // wall clock of the latest touch, ns since the epoch

    // Records "now" as the latest activity.
    void touch() { touchAt(wallClockNow()); }
    void touchAt(std::int64_t nowNs) { lastTouch.store(nowNs); }

    // Zero while a request is in progress, else the time since the latest touch.
    std::chrono::nanoseconds idle() const { return idleAt(wallClockNow()); }
    std::chrono::nanoseconds idleAt(std::int64_t nowNs) const {
        if (inflight.load() > 0)
            return std::chrono::nanoseconds{0};
        return std::chrono::nanoseconds{nowNs - lastTouch.load()};
    }

    static std::int64_t wallClockNow() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// The one record of this process, shared by the UI server and the entry point.
uiActivity& processActivity();
