/*
 * Chooses a base folder for temporary files, creates uniquely named folders under a root, and
 * deletes a folder tree when its guard object is destroyed. The filesystem operations report
 * through error codes, which become a fallback path, an error result or nothing.
 */
#include "platform/temp_folder.hpp"

#include "utf8_path.hpp"

#include <random>
#include <system_error>

std::filesystem::path systemTempDirectory() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path(".") : folder;
}

result<std::filesystem::path> makeTempFolder(const std::filesystem::path& root,
                                             const std::string& prefix) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937_64 random(seed());
    // sizeof counts the closing null: 37 - 2 = 35, the index of 'z'.
    std::uniform_int_distribution<int> pick(0, sizeof digits - 2);
    // create_directory reports an existing folder instead of reusing it, so a name taken
    // meanwhile by someone else is simply skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 10; ++i)
            name += digits[pick(random)];
        auto folder = root / name;
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec))
            return folder;
        // False without an error means the folder already exists, so another name is drawn; a real
        // error ends the search at once.
        if (ec)
            return errString{"mkdir ", utf8Of(folder), ": ", ec.message()};
    }
    return errString{"mkdir ", utf8Of(root / prefix), "*: no free name"};
}

folderRemover::~folderRemover() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
