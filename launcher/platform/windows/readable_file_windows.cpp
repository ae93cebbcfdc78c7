/*
 * Opens a disk file for reading and notes its size and modification time once, at opening; later
 * growth does not change them. The object owns the Win32 handle, kept as an integer where -1 means
 * none, and moving hands it over. Reads carry their own offset, so callers need not seek first.
 */
#include "platform/readable_file.hpp"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// FILETIME counts 100 ns steps from 1601; the epoch is 11,644,473,600 s later.
std::int64_t secondsSinceEpoch(const FILETIME& time) {
    // Whole seconds are taken before the shift to 1970: 116444736000000000 steps give 11644473600
    // s, which becomes 0.
    const std::uint64_t steps =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(steps / 10000000) - 11644473600LL;
}

} // namespace

result<readableFile, fileOpenError> readableFile::open(const std::filesystem::path& path) {
    // Others may go on writing, renaming and deleting the file meanwhile, as with a file open on
    // Linux. A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_ACCESS_DENIED ? fileOpenError::refused
                                                     : fileOpenError::missing;
    // The handle gets its owner before the checks below, so the notRegular return closes it
    // through the destructor.
    readableFile file;
    file.handle_ = reinterpret_cast<std::intptr_t>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    // A pipe, a console or a device is no disk file.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fileOpenError::notRegular;
    file.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    file.modified_ = secondsSinceEpoch(info.ftLastWriteTime);
    return file;
}

// The source is left with -1, so its destructor does not close the handle a second time.
readableFile::readableFile(readableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), modified_(other.modified_) {}

readableFile& readableFile::operator=(readableFile&& other) noexcept {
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
    if (handle_ != -1)
        CloseHandle(handleOf(handle_));
    handle_ = -1;
}

// Fills the buffer piece by piece. A count below the buffer's size means the file ended first; a
// failed read gives an error even after earlier pieces arrived.
result<std::size_t> readableFile::readAt(std::uint64_t offset, std::span<char> into) const {
    std::size_t done = 0;
    while (done < into.size()) {
        // The offset is passed in two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh
        // 1.
        const std::uint64_t at = offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile takes a 32-bit count, so each request stops at 1 GiB; a larger buffer takes
        // several rounds.
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size() - done, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(handleOf(handle_), into.data() + done, wanted, &n, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return errString{"ReadFile failed"};
        }
        if (n == 0)
            break; // the end of the file
        done += n;
    }
    return done;
}
