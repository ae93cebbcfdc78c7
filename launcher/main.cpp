// Entry point: reads the command line, finds the POS server, starts the loopback UI server and
// shows it in the kiosk window, or else in the default browser until the page is gone.
#include "discovery.hpp"
#include "idle_exit.hpp"
#include "log.hpp"
#include "options.hpp"
#include "platform/browser.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/program_arguments.hpp"
#include "remembered_port.hpp"
#include "startup_line.hpp"
#include "station_ui.hpp"
#include "ui/activity.hpp"
#include "ui/server.hpp"
#include "window/open_window.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::chrono::seconds readinessBudget{20};

// The one line that says how this start went, once the way of showing the page is known.
void logStartup(void* facts) {
    logLauncherLine(startupLine(*static_cast<const startupFacts*>(facts)));
}

} // namespace

int main(int argc, char** argv) {
    raiseDescriptorLimit();
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const std::string program = arguments.empty() ? "tormo" : arguments.front();
    parsedCommandLine commandLine = parseOptions(
        arguments.empty() ? arguments
                          : std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (commandLine.result != parsedCommandLine::outcome::run) {
        bool help = commandLine.result == parsedCommandLine::outcome::help;
        std::string text = help ? "" : commandLine.error + "\n";
        text += usageText(program);
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        return help ? 0 : 2;
    }

    // The window's libraries load while the POS server is looked for and the UI server starts.
    prepareWindow();
    const serverLocation server = locateServer(commandLine.values.url);
    waitReady(server.url, readinessBudget);

    auto ui = startStationUI(server.url, rememberedPortFile(), processActivity());
    if (!ui) {
        logLine(ui.error().text);
        return 1;
    }

    startupFacts facts = thisStartup(server, ui->url(), true);
    if (openWindow(ui->url(), !commandLine.values.windowed, logStartup, &facts)) {
        // Closed: the listener goes at once, so that the next start finds its port free, and
        // whatever the page still had in flight is dropped.
        ui->abandon();
        return 0;
    }

    facts.window = false;
    logStartup(&facts);
    uiActivity& activity = processActivity();
    activity.touch();
    openBrowser(ui->url());
    waitUntilIdle(activity, realIdleClock());
    logLauncherLine("brauzer sahifasi yopildi — chiqish");
    return 0;
}
