#pragma once
#include <string_view>

// Whether a request's Host header names this server: exactly the listener's address
// ("127.0.0.1:P"), or the same with "localhost" in place of "127.0.0.1". Byte for byte, so
// letter case, a missing port or another loopback name all fail. This keeps pages of other
// origins (DNS rebinding) away from the station's API.
bool hostAllowed(std::string_view host, std::string_view listenerAddress);
