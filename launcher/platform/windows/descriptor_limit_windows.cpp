#include "platform/descriptor_limit.hpp"

// Sockets are handles on Windows, limited only by memory.
void raiseDescriptorLimit() {}
