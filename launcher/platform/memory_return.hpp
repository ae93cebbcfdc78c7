#pragma once

// Gives memory that the allocator holds free back to the system. glibc keeps what a program
// frees for reuse, and the blocks of a large buffer freed among small ones in use are never
// returned by themselves: after a burst of large buffers, the memory stays the process's. On
// Windows the heap gives large freed blocks back itself: there it does nothing. Takes time in
// proportion to the heap: call it after large releases, not after each one.
void returnFreeMemory();
