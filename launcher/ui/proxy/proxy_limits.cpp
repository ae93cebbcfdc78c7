/*
 * Keeps one process-wide set of limits, copied in and out whole under a mutex.
 */
#include "ui/proxy/proxy_limits.hpp"

#include <mutex>

namespace {

std::mutex guard;
proxyLimits chosen;

} // namespace

void setProxyLimits(const proxyLimits& limits) {
    std::lock_guard lock(guard);
    chosen = limits;
}

proxyLimits currentProxyLimits() {
    std::lock_guard lock(guard);
    return chosen;
}
