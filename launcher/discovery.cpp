/*
 * Picks the POS server's base URL from sources in falling priority and polls that server until it
 * answers. The public lookups only gather real inputs, the environment variable and the agent
 * query, and pass them to locateServerFrom, which holds the whole order of precedence. The code
 * keeps no state between calls.
 */
#include "discovery.hpp"

#include "agent_status.hpp"
#include "http_get.hpp"
#include "log.hpp"
#include "net/url_text.hpp"
#include "platform/environment.hpp"

#include <cstdlib>
#include <thread>

serverLocation locateServerFrom(const std::string& optionValue, const char* environmentValue,
                                const std::function<std::string()>& askAgent) {
    if (!optionValue.empty())
        return {trimTrailingSlashes(optionValue), urlSource::option};
    // A variable that is set but empty counts as unset, so the search goes on to the agent.
    if (environmentValue != nullptr && *environmentValue != '\0')
        return {trimTrailingSlashes(environmentValue), urlSource::environment};
    // The agent is asked only when both earlier sources are empty, sparing the network wait
    // otherwise. Its URL needs no trimming here: agentOpenUrl has already done it.
    if (std::string fromAgent = askAgent(); !fromAgent.empty())
        return {fromAgent, urlSource::agent};
    return {defaultBaseURL, urlSource::fallback};
}

std::string resolveURLFrom(const std::string& optionValue, const char* environmentValue,
                           const std::function<std::string()>& askAgent) {
    return locateServerFrom(optionValue, environmentValue, askAgent).url;
}

serverLocation locateServer(const std::string& optionValue) {
    // Held in a local so that the pointer from c_str() stays valid throughout the call below.
    const auto variable = getEnv("TORMO_URL");
    return locateServerFrom(optionValue, variable ? variable->c_str() : nullptr,
                            [] { return fromPendo(); });
}

std::string resolveURL(const std::string& optionValue) {
    return locateServer(optionValue).url;
}

std::string fromPendoAt(const std::string& statusUrl, std::chrono::milliseconds limit) {
    // The agent may keep the connection open after its record: the first JSON value is all
    // that is read, and reading stops as soon as it is complete.
    auto answer = httpGet(statusUrl, limit, bodyWanted::yes, [](std::string_view body) {
        return firstJsonValueEnd(body).has_value();
    });
    if (!answer)
        return {};
    return agentOpenUrl(answer->body);
}

std::string fromPendo() {
    return fromPendoAt(agentStatusURL, agentTimeLimit);
}

void waitReady(const std::string& baseUrl, std::chrono::steady_clock::duration budget,
               const readinessTiming& timing) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const std::string healthUrl = baseUrl + "/healthz";
    // The deadline is checked only between tries: a zero budget sends no request, and a failed
    // last try is still followed by the full pause.
    while (std::chrono::steady_clock::now() < deadline) {
        if (httpGet(healthUrl, timing.tryLimit, bodyWanted::no))
            return;
        std::this_thread::sleep_for(timing.pauseAfterFailure);
    }
    logLauncherLine(baseUrl + " javob bermadi — baribir ochiladi");
}
