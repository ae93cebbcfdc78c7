#pragma once
#include <array>
#include <string_view>

// The application icon as PNG images of 16, 20, 24, 32, 40, 48, 64 and 256 pixels
// (resources/icon/tormo-*.png), carried in the executable.
extern const std::array<std::string_view, 8> tormoIconPngs;
