/*
 * Has glibc return free heap pages to the system, requesting no extra padding at the top.
 */
#include "platform/memory_return.hpp"

#include <malloc.h>

void returnFreeMemory() {
    malloc_trim(0);
}
