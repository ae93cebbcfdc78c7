#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where the POS server (tormod) listens, and a short wait for it to come up.

inline constexpr const char* defaultBaseURL = "http://127.0.0.1:8250";
inline constexpr const char* agentStatusURL = "http://127.0.0.1:8191/status";
inline constexpr std::chrono::milliseconds agentTimeLimit{2000};

// Where the base URL came from.
enum class urlSource { option, environment, agent, fallback };

struct serverLocation {
    std::string url;
    urlSource source = urlSource::fallback;
};

// The base URL: the option's value, else $TORMO_URL, else what the appliance agent reports,
// else the default; trailing slashes removed.
std::string resolveURL(const std::string& optionValue);
// resolveURL, telling which source gave it.
serverLocation locateServer(const std::string& optionValue);

// resolveURL with its sources passed in: the environment value (nullptr when unset) and the
// agent query.
std::string resolveURLFrom(const std::string& optionValue, const char* environmentValue,
                           const std::function<std::string()>& askAgent);
serverLocation locateServerFrom(const std::string& optionValue, const char* environmentValue,
                                const std::function<std::string()>& askAgent);

// The POS server's URL as the appliance agent reports it, or empty.
std::string fromPendo();
std::string fromPendoAt(const std::string& statusUrl, std::chrono::milliseconds limit);

// Polls base URL + "/healthz" until any HTTP answer arrives or the budget is spent (then logs
// and returns anyway).
struct readinessTiming {
    std::chrono::milliseconds tryLimit{2000};
    std::chrono::milliseconds pauseAfterFailure{500};
};
void waitReady(const std::string& baseUrl, std::chrono::steady_clock::duration budget,
               const readinessTiming& timing = {});
