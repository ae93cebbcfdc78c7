// No web app carried inside: the suites, benches and fuzz targets that link this serve file
// trees of their own (a folder, or a table they build), so none of them waits for the web build.
#include "ui/files/embedded_files.hpp"

std::span<const embeddedFile> embeddedWebFiles() {
    return {};
}
