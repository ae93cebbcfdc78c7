#include "discovery.hpp"

#include "http_get.hpp"
#include "log.hpp"
#include "platform/environment.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

std::string trimTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

std::string resolveURLFrom(const std::string& optionValue, const char* environmentValue,
                           const std::function<std::string()>& askAgent) {
    if (!optionValue.empty())
        return trimTrailingSlashes(optionValue);
    if (environmentValue != nullptr && *environmentValue != '\0')
        return trimTrailingSlashes(environmentValue);
    if (std::string fromAgent = askAgent(); !fromAgent.empty())
        return fromAgent;
    return defaultBaseURL;
}

std::string resolveURL(const std::string& optionValue) {
    const auto variable = getEnv("TORMO_URL");
    return resolveURLFrom(optionValue, variable ? variable->c_str() : nullptr,
                          [] { return fromPendo(); });
}

namespace {

// Reads a string member the way the agent's record is decoded: missing or null is empty,
// any other type is a decoding failure.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::string{};
    if (!it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::string agentOpenUrl(std::string_view body) {
    nlohmann::json document;
    try {
        // Reads the first JSON value only; whatever follows it is ignored.
        std::istringstream in{std::string(body)};
        in >> document;
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    if (document.is_null())
        return {};
    if (!document.is_object())
        return {};
    auto apps = document.find("apps");
    if (apps == document.end() || apps->is_null())
        return {};
    if (!apps->is_array())
        return {};
    // The whole record must decode before any entry is taken.
    std::string found;
    for (const auto& app : *apps) {
        if (app.is_null())
            continue;
        if (!app.is_object())
            return {};
        auto slug = stringMember(app, "slug");
        auto state = stringMember(app, "state");
        auto openUrl = stringMember(app, "openUrl");
        if (!slug || !state || !openUrl)
            return {};
        if (found.empty() && *slug == "tormo" && !openUrl->empty())
            found = trimTrailingSlashes(*openUrl);
    }
    return found;
}

std::string fromPendoAt(const std::string& statusUrl, std::chrono::milliseconds limit) {
    httpGetResult answer = httpGet(statusUrl, limit, bodyWanted::yes);
    if (!answer.answered || !answer.bodyComplete)
        return {};
    return agentOpenUrl(answer.body);
}

std::string fromPendo() {
    return fromPendoAt(agentStatusURL, agentTimeLimit);
}

void waitReady(const std::string& baseUrl, std::chrono::steady_clock::duration budget,
               const readinessTiming& timing) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const std::string healthUrl = baseUrl + "/healthz";
    while (std::chrono::steady_clock::now() < deadline) {
        if (httpGet(healthUrl, timing.tryLimit, bodyWanted::no).answered)
            return;
        std::this_thread::sleep_for(timing.pauseAfterFailure);
    }
    logLine("tormo: " + baseUrl + " javob bermadi — baribir ochiladi");
}
