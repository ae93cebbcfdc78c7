#include "platform/descriptor_limit.hpp"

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
