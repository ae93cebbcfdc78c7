#include "platform/socket_inheritance.hpp"

#include <windows.h>

// Sockets are inheritable handles by default: the web view's runtime starts its browser
// processes from this one.
void keepFromChildren(std::uintptr_t socket) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}
