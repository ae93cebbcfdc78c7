#include "ui/proxy/piece_buffer.hpp"

#include <vector>

namespace {

// How many spare buffers a thread keeps at most.
constexpr std::size_t maxSpares = 64;

std::vector<std::unique_ptr<char[]>>& spares() {
    static thread_local std::vector<std::unique_ptr<char[]>> list;
    return list;
}

} // namespace

pieceBuffer::pieceBuffer() {
    if (spares().empty()) {
        memory_ = std::make_unique<char[]>(pieceSize);
    } else {
        memory_ = std::move(spares().back());
        spares().pop_back();
    }
}

pieceBuffer::~pieceBuffer() {
    if (spares().size() < maxSpares)
        spares().push_back(std::move(memory_));
}
