/*
 * Keeps the one byte count that every countedAllocator updates; relaxed reads order no other
 * memory.
 */
#include "ui/page_buffer.hpp"

std::atomic<std::size_t> pageBufferDetail::held{0};

std::size_t pageBufferBytes() {
    return pageBufferDetail::held.load(std::memory_order_relaxed);
}
