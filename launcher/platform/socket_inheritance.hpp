#pragma once
#include <cstdint>

// Keeps a socket of this process out of the processes it starts. The kiosk window's web view
// starts its helper processes after the UI server listens; a listening socket they inherited
// would stay open after the station has ended, for as long as they take to go, and the next
// start would find its port taken. `socket` is the native descriptor (a file descriptor on
// POSIX, a SOCKET on Windows). A socket that cannot be changed is left as it is.
void keepFromChildren(std::uintptr_t socket);
