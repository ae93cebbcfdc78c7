/*
 * Hands out fixed-size buffers from a per-thread list of spares; a buffer joins the list of the
 * thread that destroys it, while one atomic count covers all threads.
 */
#include "ui/proxy/piece_buffer.hpp"

#include <atomic>
#include <vector>

namespace {

// How many spare buffers a thread keeps at most.
constexpr std::size_t maxSpares = 64;

// A plain tally that guards no other memory, so relaxed ordering is enough.
std::atomic<std::size_t> lent{0};

std::vector<std::unique_ptr<char[]>>& spares() {
    static thread_local std::vector<std::unique_ptr<char[]>> list;
    return list;
}

} // namespace

pieceBuffer::pieceBuffer() {
    lent.fetch_add(1, std::memory_order_relaxed);
    if (spares().empty()) {
        memory_ = std::make_unique<char[]>(pieceSize);
    } else {
        memory_ = std::move(spares().back());
        spares().pop_back();
    }
}

pieceBuffer::~pieceBuffer() {
    lent.fetch_sub(1, std::memory_order_relaxed);
    if (spares().size() < maxSpares)
        spares().push_back(std::move(memory_));
}

std::size_t piecesLent() {
    return lent.load(std::memory_order_relaxed);
}
