#pragma once
#include <filesystem>

// The folder where this user's station keeps the little it remembers between runs (the UI
// server's port): on Windows %LOCALAPPDATA%\Tormo, on Linux $XDG_STATE_HOME/tormo or else
// ~/.local/state/tormo. Empty when the environment names no such place; the folder itself may
// not exist yet.
std::filesystem::path stationStateFolder();
