#include "platform/descriptor_limit.hpp"

#include <cstdint>
#include <sys/resource.h>

// Nothing in the launcher waits with select(), whose sets end at descriptor 1,023: Asio waits
// with epoll and libcurl with poll, so descriptors above that are safe to use.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    // Refused only in a sandbox that forbids it: the server then copes with the limit it has.
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t openDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= SIZE_MAX)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}
