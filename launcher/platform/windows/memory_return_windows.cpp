/*
 * Does nothing on Windows, so callers need no platform check.
 */
#include "platform/memory_return.hpp"

void returnFreeMemory() {}
