/*
 * Tests the host against the listener's address, then against its localhost spelling.
 */
#include "ui/host_guard.hpp"

#include <string>

bool hostAllowed(std::string_view host, std::string_view listenerAddress) {
    if (host == listenerAddress)
        return true;
    std::string alternative(listenerAddress);
    if (auto at = alternative.find("127.0.0.1"); at != std::string::npos)
        alternative.replace(at, 9, "localhost");
    return host == alternative;
}
