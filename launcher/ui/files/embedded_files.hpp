#pragma once
#include <span>
#include <string_view>

// A file carried inside the executable.
struct embeddedFile {
    std::string_view name; // slash-separated, relative to the embedded folder
    std::string_view data;
};

// The files of the web app's build output (web/dist), generated at build time.
std::span<const embeddedFile> embeddedWebFiles();
