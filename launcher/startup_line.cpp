#include "startup_line.hpp"

namespace {

// The sources in the words of the operator guide: the option and the variable by their names.
const char* sourceText(urlSource source) {
    switch (source) {
    case urlSource::option:
        return "-url";
    case urlSource::environment:
        return "TORMO_URL";
    case urlSource::agent:
        return "Pendo agenti";
    case urlSource::fallback:
        break;
    }
    return "standart";
}

} // namespace

std::string startupLine(const startupFacts& facts) {
    std::string line = "Tormo " + facts.version;
    if (!facts.build.empty())
        line += " (" + facts.build + ")";
    line += " ishga tushdi; server " + facts.server.url + " (" + sourceText(facts.server.source) +
            "); UI " + facts.uiUrl + (facts.window ? " (oyna)" : " (brauzer)");
    return line;
}

startupFacts thisStartup(serverLocation server, std::string uiUrl, bool window) {
#ifdef TORMO_BUILD_ID
    const char* build = TORMO_BUILD_ID;
#else
    const char* build = "";
#endif
    return {TORMO_VERSION, build, std::move(server), std::move(uiUrl), window};
}
