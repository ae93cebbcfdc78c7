/*
 * Runs the executable with a shell script as its browser and learns the loopback port from the URL
 * the script is handed. The constructor prepares a folder, the script and the environment before
 * the launch, then polls for the script's output file. If no usable URL turns up, the port stays
 * 0, which callers must check.
 */
#include "station.hpp"

#include <fstream>
#include <thread>
#include <unistd.h>

namespace {
// Together with the process id it gives each station its own folder, also when test processes run
// side by side.
int counter = 0;
}

station::station(const std::string& baseUrl, std::vector<std::string> environment) {
    folder_ = std::filesystem::temp_directory_path() /
              ("tormo-station-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
    auto script = folder_ / "browser.sh";
    auto opened = folder_ / "opened.txt";
    // Written under another name and then renamed, so the polling below never finds a half-written
    // URL.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string()
                          << ".part' && mv '" << opened.string() << ".part' '" << opened.string()
                          << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "TORMO_URL"})
        environment.emplace_back(unset);
    bool webDirGiven = false;
    // Matches by prefix, so a caller's own TORMO_WEB_DIR entry is kept.
    for (const auto& e : environment)
        webDirGiven |= e.rfind("TORMO_WEB_DIR", 0) == 0;
    if (!webDirGiven)
        environment.emplace_back("TORMO_WEB_DIR");
    environment.push_back("BROWSER=" + script.string());
    environment.push_back("XDG_STATE_HOME=" + (folder_ / "state").string());
    process_ = std::make_unique<childProcess>(
        tormoPath(), std::vector<std::string>{"-url", baseUrl}, environment);
    // At most 300 waits of 100 ms, about 30 seconds.
    for (int i = 0; i < 300 && !std::filesystem::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(opened);
    std::string url((std::istreambuf_iterator<char>(in)), {});
    if (url.rfind("http://127.0.0.1:", 0) == 0)
        port_ = std::stoi(url.substr(17));
}

station::~station() {
    // The process goes first, since its state lies in the folder removed next.
    process_.reset();
    std::filesystem::remove_all(folder_);
}

std::string station::request(const std::string& method, const std::string& target,
                             const std::string& headers) const {
    return method + " " + target + " HTTP/1.1\r\nHost: " + address() + "\r\n" + headers +
           "Connection: close\r\n\r\n";
}
