#include "platform/socket_inheritance.hpp"

#include <fcntl.h>

void keepFromChildren(std::uintptr_t socket) {
    const int fd = static_cast<int>(socket);
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}
