/*
 * Serves files by relative name from one of two trees behind the same interface. The embedded tree
 * indexes its files once, when built, and answers from memory; the folder tree keeps only its root
 * and asks the disk on each call. The folder tree checks a name before joining it to the root, so
 * a name that could lead elsewhere never becomes a path. Opening a file gives a content object,
 * which is read piece by piece with readAt or, for bytes in memory, used directly. System errors
 * are reduced to "forbidden" or "not found".
 */
#include "ui/files/file_tree.hpp"

#include "platform/readable_file.hpp"
#include "utf8_path.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

bool validTreeName(std::string_view name) {
    if (name == ".")
        return true;
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    for (;;) {
        // For the last element end is npos, and substr cuts the huge count down to what is left. A
        // name such as "a/" leaves an empty last element and is refused.
        size_t end = name.find('/', start);
        std::string_view element = name.substr(start, end - start);
        if (element.empty() || element == "." || element == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool plainWindowsName(std::string_view name) {
    static constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    // end is at most the size of the name, so after the last element start is size + 1 and the
    // loop stops: for "a/b" start takes 0 and 2, then 4 ends it.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string_view element = name.substr(start, end - start);
        if (element.find(':') != std::string_view::npos || element.ends_with('.') ||
            element.ends_with(' '))
            return false;
        // Windows finds a device whatever the extension, so only the part before the first dot
        // counts, without trailing blanks and in upper case: "nul .txt" becomes "NUL".
        std::string stem(element.substr(0, element.find('.')));
        while (!stem.empty() && stem.back() == ' ')
            stem.pop_back();
        std::transform(stem.begin(), stem.end(), stem.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (std::find(std::begin(devices), std::end(devices), stem) != std::end(devices))
            return false;
        // Refuses "com1.js", whose stem is COM1, but lets "com10" and "common" through, as their
        // stems are longer than four characters.
        if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
            stem[3] >= '0' && stem[3] <= '9')
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

// Content that is a view of bytes held elsewhere. It copies nothing, so those bytes must outlive
// it.
class memoryBytes final : public fileContent {
  public:
    memoryBytes(std::string_view bytes, std::optional<std::int64_t> modified)
        : bytes_(bytes), modified_(modified) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::int64_t> modified() const override { return modified_; }
    std::optional<std::string_view> inMemory() const override { return bytes_; }
    result<std::size_t> readAt(std::uint64_t offset, std::span<char> into) const override {
        // Must come before the subtraction below, which is unsigned and would wrap for an offset
        // past the end. With 10 bytes, offset 8 and room for 4, the result is 2.
        if (offset >= bytes_.size())
            return std::size_t{0};
        const std::size_t n = std::min(into.size(), bytes_.size() - offset);
        std::memcpy(into.data(), bytes_.data() + offset, n);
        return n;
    }

  private:
    std::string_view bytes_;
    std::optional<std::int64_t> modified_;
};

// Content read through an open file. It leaves inMemory() at the default of none, so callers have
// to go through readAt.
class diskFile final : public fileContent {
  public:
    explicit diskFile(readableFile file) : file_(std::move(file)) {}
    std::uint64_t size() const override { return file_.size(); }
    std::optional<std::int64_t> modified() const override { return file_.modified(); }
    result<std::size_t> readAt(std::uint64_t offset, std::span<char> into) const override {
        return file_.readAt(offset, into);
    }

  private:
    readableFile file_;
};

// A tree over a flat list of names. The list has no entries for folders, so they are derived from
// the names of the files.
class embedded final : public fileTree {
  public:
    explicit embedded(std::span<const embeddedFile> files) {
        // "assets/js/app.js" adds the folders "assets" and "assets/js". If a name occurs twice,
        // emplace keeps the first one.
        for (const embeddedFile& file : files) {
            files_.emplace(file.name, file.data);
            // Every prefix of a name is a folder.
            for (size_t slash = file.name.find('/'); slash != std::string_view::npos;
                 slash = file.name.find('/', slash + 1))
                folders_.insert(std::string(file.name.substr(0, slash)));
        }
    }

    result<treeEntry, treeError> stat(std::string_view name) const override {
        if (!validTreeName(name))
            return treeError::notFound;
        // The root counts as a folder even when there are no files at all.
        if (name == "." || folders_.count(std::string(name)))
            return treeEntry{true, 0, std::nullopt};
        auto it = files_.find(std::string(name));
        if (it == files_.end())
            return treeError::notFound;
        return treeEntry{false, it->second.size(), std::nullopt};
    }

    result<std::shared_ptr<const fileContent>, treeError>
    open(std::string_view name) const override {
        // No check of the name is needed: it is only compared with the known names and never
        // becomes a path. A folder is not in this map, so opening one gives notFound.
        auto it = files_.find(std::string(name));
        if (it == files_.end())
            return treeError::notFound;
        return memoryContent(it->second);
    }

    bool inMemory() const override { return true; }

    result<std::vector<std::string>, treeError> list(std::string_view name) const override {
        if (auto entry = stat(name); !entry || !entry->directory)
            return treeError::notFound;
        // Listing "assets" uses the prefix "assets/", so a file "assets2/x" is left out. From
        // "assets/js/app.js" the rest is "js/app.js", which is cut to "js/". The set merges the
        // repeats from several files in one folder and sorts the names.
        std::string prefix = name == "." ? "" : std::string(name) + "/";
        std::set<std::string> entries;
        for (const auto& [file, data] : files_) {
            if (file.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string rest = file.substr(prefix.size());
            auto slash = rest.find('/');
            entries.insert(slash == std::string::npos ? rest : rest.substr(0, slash + 1));
        }
        return std::vector<std::string>(entries.begin(), entries.end());
    }

  private:
    std::map<std::string, std::string_view> files_;
    std::set<std::string> folders_;
};

// A cleared error code also gives notFound, which stat relies on when the status call succeeds but
// nothing is there.
treeError refusedOrMissing(const std::error_code& ec) {
    return ec == std::errc::permission_denied ? treeError::forbidden : treeError::notFound;
}

bool folderName(std::string_view name) {
    if (!validTreeName(name))
        return false;
#ifdef _WIN32
    // The root's name "." is let through first, because plainWindowsName refuses an element that
    // ends in a dot.
    if (name != "." && !plainWindowsName(name))
        return false;
#endif
    return true;
}

class folder final : public fileTree {
  public:
    explicit folder(std::filesystem::path root) : root_(std::move(root)) {}

    result<treeEntry, treeError> stat(std::string_view name) const override {
        if (!folderName(name))
            return treeError::notFound;
        std::error_code ec;
        const auto path = pathOf(name);
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status))
            return refusedOrMissing(ec);
        const bool directory = std::filesystem::is_directory(status);
        // file_size is meant for regular files and reports an error for a folder or a device, so
        // those get size 0 without a call.
        const bool special = !directory && !std::filesystem::is_regular_file(status);
        const auto size = directory || special ? 0 : std::filesystem::file_size(path, ec);
        const auto written = std::filesystem::last_write_time(path, ec);
        if (ec)
            return treeError::notFound;
        // The file clock may count from another epoch than the system clock, so the time is
        // converted before it is cut to whole seconds.
        const auto modified = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(written).time_since_epoch());
        return treeEntry{directory, static_cast<std::uint64_t>(size),
                         static_cast<std::int64_t>(modified.count())};
    }

    result<std::shared_ptr<const fileContent>, treeError>
    open(std::string_view name) const override {
        if (!folderName(name))
            return treeError::notFound;
        auto file = readableFile::open(pathOf(name));
        if (!file)
            return file.error() == fileOpenError::refused ? treeError::forbidden
                                                          : treeError::notFound;
        return std::shared_ptr<const fileContent>(std::make_shared<diskFile>(std::move(*file)));
    }

    result<std::vector<std::string>, treeError> list(std::string_view name) const override {
        if (!folderName(name))
            return treeError::notFound;
        std::error_code ec;
        std::vector<std::string> entries;
        // If the folder cannot be opened, the iterator equals the end and the loop body never
        // runs; the error is looked at after the loop.
        for (const auto& entry : std::filesystem::directory_iterator(pathOf(name), ec)) {
            std::string entryName = utf8Of(entry.path().filename());
            // An entry whose kind cannot be found out is listed without the slash, as a file,
            // instead of failing the whole listing.
            std::error_code ignored;
            if (entry.is_directory(ignored))
                entryName += '/';
            entries.push_back(std::move(entryName));
        }
        if (ec)
            return refusedOrMissing(ec);
        // The system gives entries in no fixed order, so sorting keeps the listing stable.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

  private:
    // Call this only with a name that folderName has accepted: joining an absolute path with "/"
    // would replace the root instead of extending it.
    std::filesystem::path pathOf(std::string_view name) const {
        return name == "." ? root_ : root_ / pathFromUtf8(name);
    }
    std::filesystem::path root_;
};

} // namespace

std::shared_ptr<const fileContent> memoryContent(std::string_view bytes,
                                                 std::optional<std::int64_t> modified) {
    return std::make_shared<memoryBytes>(bytes, modified);
}

std::unique_ptr<fileTree> embeddedTree(std::span<const embeddedFile> files) {
    return std::make_unique<embedded>(files);
}

std::unique_ptr<fileTree> folderTree(std::filesystem::path root) {
    return std::make_unique<folder>(std::move(root));
}
