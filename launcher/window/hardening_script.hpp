#pragma once
#include <string_view>

// The page-hardening script (resources/hardening.js), carried in the executable and
// registered unchanged in every document of the kiosk window.
extern const std::string_view hardeningScript;
