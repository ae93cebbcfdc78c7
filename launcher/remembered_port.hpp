#pragma once
#include <filesystem>
#include <optional>

// The loopback port the UI server had at the last start. The page's origin is that address, and
// the web view keeps local storage per origin: coming back on the same port keeps the
// cashier's language, hall and PIN screen look across restarts.

// The file that holds it, in the station's state folder; empty where there is none.
std::filesystem::path rememberedPortFile();

// The port written in `file`: decimal digits, optionally followed by one line feed, between 1
// and 65535. A missing, unreadable or garbled file remembers nothing.
std::optional<int> readRememberedPort(const std::filesystem::path& file);

// Writes `port` into `file` through a temporary file beside it and a rename, so that a reader
// (another copy starting) sees the old port or the new one, never half of it. False when the
// file could not be written; the old one is then left as it was.
bool rememberPort(const std::filesystem::path& file, int port);
