#include "station_ui.hpp"

#include "http_get.hpp"
#include "log.hpp"
#include "remembered_port.hpp"

#include <chrono>

namespace {

// How long a station that holds the port has to answer: it serves from memory, at once.
constexpr std::chrono::milliseconds stationAnswerLimit{1000};

// True when a Tormo station listens on the port: its "/_alive" answers 204.
bool stationListensOn(int port) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    auto answer = httpGet("http://" + address + "/_alive", stationAnswerLimit, bodyWanted::no);
    return answer && answer->status == 204;
}

} // namespace

result<uiServer> startStationUI(const std::string& baseUrl, const std::filesystem::path& portFile,
                                uiActivity& activity) {
    const auto remembered = readRememberedPort(portFile);
    auto ui = startUIWith(baseUrl, activity, remembered.value_or(0));
    if (!ui || ui->port() == remembered)
        return ui;
    if (remembered) {
        logLauncherLine("UI porti 127.0.0.1:" + std::to_string(*remembered) +
                        " band — 127.0.0.1:" + std::to_string(ui->port()) + " ishlatiladi");
        if (stationListensOn(*remembered))
            return ui;
    }
    if (!portFile.empty())
        rememberPort(portFile, ui->port());
    return ui;
}
