#pragma once
#include "err_string.hpp"
#include "ui/embedded_files.hpp"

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

// A read-only view of files by slash-separated relative names.
class fileTree {
  public:
    virtual ~fileTree() = default;
    // The entry `name` names (following symbolic links).
    virtual result<treeEntry, treeError> stat(std::string_view name) const = 0;
    // A file's bytes. `storage` keeps them when they had to be read; the result points into it
    // or into memory that lives as long as the tree.
    virtual result<std::string_view, treeError> read(std::string_view name,
                                                     std::string& storage) const = 0;
    // A folder's entries, with a trailing "/" on folders' names.
    virtual result<std::vector<std::string>, treeError> list(std::string_view name) const = 0;
};

// The files carried inside the executable (no modification times).
std::unique_ptr<fileTree> embeddedTree(std::span<const embeddedFile> files);

// A folder on disk, read afresh on every call.
std::unique_ptr<fileTree> folderTree(std::filesystem::path root);
