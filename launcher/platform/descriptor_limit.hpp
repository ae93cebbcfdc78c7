#pragma once

#include <cstddef>

// Lets this process hold as many open descriptors as the system allows it. On Linux a process
// starts with a soft limit of 1,024 open files, which a few hundred keep-alive connections and
// event streams (each with its POS server connection) reach; the hard limit is the system's own
// bound, and any process may raise its soft limit up to it. Windows has no such limit on sockets:
// there it does nothing. Called once at start, before any thread is started.
void raiseDescriptorLimit();

// How many descriptors this process may hold open now; SIZE_MAX where there is no such limit.
std::size_t openDescriptorLimit();
