#include "platform/descriptor_limit.hpp"

#include <cstdint>

// Sockets are handles on Windows, limited only by memory.
void raiseDescriptorLimit() {}

std::size_t openDescriptorLimit() {
    return SIZE_MAX;
}
