// The fuzz targets build their own file trees; none is carried inside them.
#include "ui/files/embedded_files.hpp"

std::span<const embeddedFile> embeddedWebFiles() {
    return {};
}
