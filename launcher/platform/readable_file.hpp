#pragma once
// A regular file open for reading at any offset: the only kind of file the web folder serves.
#include "err_string.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

enum class fileOpenError { missing, refused, notRegular };

class readableFile {
  public:
    // Opens what `path` names (following symbolic links) when it is a regular file. A FIFO, a
    // socket or a device is notRegular, told from the opened file itself, and opening one never
    // waits: a FIFO opens at once even with no writer.
    static result<readableFile, fileOpenError> open(const std::filesystem::path& path);

    readableFile(readableFile&& other) noexcept;
    readableFile& operator=(readableFile&& other) noexcept;
    readableFile(const readableFile&) = delete;
    readableFile& operator=(const readableFile&) = delete;
    ~readableFile();

    // As when it was opened.
    std::uint64_t size() const { return size_; }
    std::int64_t modified() const { return modified_; } // seconds since the epoch

    // Reads into `into` from `offset` on: the bytes read, fewer than asked only at the end of the
    // file. May wait on the disk.
    result<std::size_t> readAt(std::uint64_t offset, std::span<char> into) const;

  private:
    readableFile() = default;
    void release() noexcept;
    std::intptr_t handle_ = -1; // a descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
    std::int64_t modified_ = 0;
};
