#pragma once
// Relay buffers, lent for the length of one exchange and kept for the next one: per-request
// allocations of this size would make the heap grow and shrink on every request.
#include <cstddef>
#include <memory>

// Bytes relayed per read. An open event stream holds one such buffer; the station's answers
// and events are small, so a larger one would only cost memory per stream.
constexpr std::size_t pieceSize = std::size_t{8} * 1024;

class pieceBuffer {
  public:
    pieceBuffer();
    ~pieceBuffer();
    pieceBuffer(const pieceBuffer&) = delete;
    pieceBuffer& operator=(const pieceBuffer&) = delete;
    char* data() { return memory_.get(); }
    static constexpr std::size_t size() { return pieceSize; }

  private:
    std::unique_ptr<char[]> memory_;
};

// How many relay buffers are lent out right now, on all threads.
std::size_t piecesLent();
