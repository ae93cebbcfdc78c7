#include "remembered_port.hpp"

#include "platform/state_folder.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace {

// A file this long holds no port: reading stops there.
constexpr std::streamsize longestText = 16;

// A temporary name of our own beside `file`: two copies starting at once do not write into
// each other's temporary file.
std::filesystem::path temporaryBeside(const std::filesystem::path& file) {
    std::random_device random;
    auto name = file;
    name += ".tmp" + std::to_string(random());
    return name;
}

} // namespace

std::filesystem::path rememberedPortFile() {
    auto folder = stationStateFolder();
    return folder.empty() ? folder : folder / "ui-port";
}

std::optional<int> readRememberedPort(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(longestText + 1, '\0');
    in.read(text.data(), longestText + 1);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool rememberPort(const std::filesystem::path& file, int port) {
    if (file.empty())
        return false;
    std::error_code failed;
    std::filesystem::create_directories(file.parent_path(), failed);
    const auto temporary = temporaryBeside(file);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << port << '\n';
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, failed);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, failed);
    if (failed) {
        std::filesystem::remove(temporary, failed);
        return false;
    }
    return true;
}
