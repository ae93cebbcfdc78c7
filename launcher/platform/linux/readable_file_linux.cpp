/*
 * Opens regular files only and reads them by absolute offset. The object owns its descriptor:
 * moving hands it over and leaves -1 behind, and release closes it once. Size and modification
 * time are taken at opening and do not follow later changes to the file.
 */
#include "platform/readable_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

result<readableFile, fileOpenError> readableFile::open(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer (it has no effect on the
    // reads of a regular file). O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? fileOpenError::refused : fileOpenError::missing;
    struct stat info {};
    // Examines the open descriptor, not the path, so the file checked is the one that will be read
    // even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fileOpenError::notRegular;
    }
    readableFile file;
    file.handle_ = fd;
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    file.modified_ = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return file;
}

readableFile::readableFile(readableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), modified_(other.modified_) {}

readableFile& readableFile::operator=(readableFile&& other) noexcept {
    // Without this test, a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        size_ = other.size_;
        modified_ = other.modified_;
    }
    return *this;
}

readableFile::~readableFile() {
    release();
}

void readableFile::release() noexcept {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

// Loops because pread may return less than asked; a short count therefore means the end of the
// file. Reading 20 bytes at offset 90 of a 100-byte file gets 10, then 0, and returns 10. pread
// leaves the descriptor's file position alone, so calls do not disturb each other's offsets.
result<std::size_t> readableFile::readAt(std::uint64_t offset, std::span<char> into) const {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = pread(static_cast<int>(handle_), into.data() + done, into.size() - done,
                                static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errString{"read: ", std::strerror(errno)};
        if (n == 0)
            break; // the end of the file
        done += static_cast<std::size_t>(n);
    }
    return done;
}
