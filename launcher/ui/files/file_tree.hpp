#pragma once
#include "err_string.hpp"
#include "ui/files/embedded_files.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether `name` may name an entry of a file tree: slash-separated elements, none of them
// empty, "." or ".."; no leading or trailing "/"; no backslash or NUL. "." alone names the
// root. Anything else never names a file, so no name can reach outside the tree.
bool validTreeName(std::string_view name);

// Whether a valid tree name reaches only files of a folder on Windows, where a name element can
// also open a drive ("C:"), an alternate data stream ("app.js:x"), a device ("con", "nul.txt",
// "COM1") or a file under a second spelling (the system drops trailing dots and blanks). A
// folder tree on Windows refuses every other name.
bool plainWindowsName(std::string_view name);

// Why a file tree has no answer: the file handler answers 404 and 403 for these.
enum class treeError { notFound, forbidden };

struct treeEntry {
    bool directory = false;
    std::uint64_t size = 0;
    std::optional<std::int64_t> modified; // seconds since the epoch; none for embedded files
};

// The bytes of one file of a tree, open for reading: an answer streams its body from it.
class fileContent {
  public:
    virtual ~fileContent() = default;
    virtual std::uint64_t size() const = 0;
    virtual std::optional<std::int64_t> modified() const = 0; // as treeEntry::modified
    // The bytes, when they are in memory that lives as long as the tree (the files carried inside
    // the executable): an answer is written straight from them.
    virtual std::optional<std::string_view> inMemory() const { return std::nullopt; }
    // Reads into `into` from `offset` on: the bytes read, fewer than asked only at the end. May
    // wait on a disk.
    virtual result<std::size_t> readAt(std::uint64_t offset, std::span<char> into) const = 0;
};

// Bytes in memory that outlives every answer made from them, as a file's content.
std::shared_ptr<const fileContent> memoryContent(std::string_view bytes,
                                                 std::optional<std::int64_t> modified = {});

// A read-only view of files by slash-separated relative names.
class fileTree {
  public:
    virtual ~fileTree() = default;
    // The entry `name` names (following symbolic links). A FIFO, a socket or a device is an
    // entry too, of size 0: it is there, though open() refuses it.
    virtual result<treeEntry, treeError> stat(std::string_view name) const = 0;
    // Opens the regular file `name` names (following symbolic links). Anything else, a FIFO or
    // a device too, is notFound, and opening it never waits.
    virtual result<std::shared_ptr<const fileContent>, treeError>
    open(std::string_view name) const = 0;
    // A folder's entries, with a trailing "/" on folders' names.
    virtual result<std::vector<std::string>, treeError> list(std::string_view name) const = 0;
    // Whether every call answers from memory. Otherwise calls may wait on a disk, and the server
    // makes them away from the thread that serves its connections.
    virtual bool inMemory() const { return false; }
};

// The files carried inside the executable (no modification times).
std::unique_ptr<fileTree> embeddedTree(std::span<const embeddedFile> files);

// A folder on disk, read afresh on every call.
std::unique_ptr<fileTree> folderTree(std::filesystem::path root);
