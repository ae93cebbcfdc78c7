#pragma once
#include "err_string.hpp"

#include <filesystem>
#include <string>

// The system's temporary directory (TMPDIR, TEMP and the like), or the working directory
// when none is usable.
std::filesystem::path systemTempDirectory();

// Creates a new, empty folder inside `root` whose name is `prefix` followed by a random
// suffix, or says why it could not.
result<std::filesystem::path> makeTempFolder(const std::filesystem::path& root,
                                             const std::string& prefix);

// Removes a folder with everything in it when it goes out of scope; errors are ignored.
class folderRemover {
  public:
    explicit folderRemover(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~folderRemover();
    folderRemover(const folderRemover&) = delete;
    folderRemover& operator=(const folderRemover&) = delete;

  private:
    std::filesystem::path folder_;
};
