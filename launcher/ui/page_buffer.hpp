#pragma once
// The read buffer of a page's connection. Its memory is counted: a keep-alive connection that
// waits for the page's next request is meant to hold none, and the count shows that it does not.
#include <atomic>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <memory>

// Bytes held right now by the read buffers of all page connections.
std::size_t pageBufferBytes();

namespace pageBufferDetail {
extern std::atomic<std::size_t> held;
} // namespace pageBufferDetail

template <class T> struct countedAllocator {
    using value_type = T;
    countedAllocator() = default;
    template <class U> countedAllocator(const countedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        T* memory = std::allocator<T>{}.allocate(n);
        pageBufferDetail::held.fetch_add(n * sizeof(T), std::memory_order_relaxed);
        return memory;
    }
    void deallocate(T* memory, std::size_t n) noexcept {
        pageBufferDetail::held.fetch_sub(n * sizeof(T), std::memory_order_relaxed);
        std::allocator<T>{}.deallocate(memory, n);
    }
    template <class U> bool operator==(const countedAllocator<U>&) const noexcept { return true; }
};

using pageBuffer = boost::beast::basic_flat_buffer<countedAllocator<char>>;
