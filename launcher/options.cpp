#include "options.hpp"

#include <optional>

namespace {

// Only these exact spellings count; "yes" or an empty text gives nullopt.
std::optional<bool> parseBool(const std::string& text) {
    for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"})
        if (text == yes)
            return true;
    for (const char* no : {"0", "f", "F", "false", "FALSE", "False"})
        if (text == no)
            return false;
    return std::nullopt;
}

parsedCommandLine refuse(std::string error) {
    parsedCommandLine parsed;
    parsed.result = parsedCommandLine::outcome::bad;
    parsed.error = std::move(error);
    return parsed;
}

} // namespace

parsedCommandLine parseOptions(const std::vector<std::string>& args) {
    parsedCommandLine parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument or a lone "-" also ends the options; what follows is neither kept nor
        // refused.
        if (arg.size() < 2 || arg[0] != '-')
            break; // the first non-option ends the options
        if (arg == "--")
            break;
        std::string rest = arg.substr(arg[1] == '-' ? 2 : 1);
        if (rest.empty() || rest[0] == '-' || rest[0] == '=')
            return refuse("bad flag syntax: " + arg);
        std::string name = rest;
        std::optional<std::string> value;
        if (auto eq = rest.find('='); eq != std::string::npos) {
            name = rest.substr(0, eq);
            value = rest.substr(eq + 1);
        }
        if (name == "url") {
            if (!value) {
                if (i + 1 >= args.size())
                    return refuse("flag needs an argument: -url");
                // Taken whatever it looks like: "-url -windowed" makes "-windowed" the URL.
                value = args[++i];
            }
            parsed.values.url = *value;
        } else if (name == "windowed") {
            // The next argument is not looked at: "-windowed false" sets true, and parsing then
            // stops at "false".
            if (!value) {
                parsed.values.windowed = true;
                continue;
            }
            auto flag = parseBool(*value);
            if (!flag)
                return refuse("invalid boolean value \"" + *value + "\" for -windowed");
            parsed.values.windowed = *flag;
        } else if (name == "h" || name == "help") {
            parsed.result = parsedCommandLine::outcome::help;
            return parsed;
        } else {
            return refuse("flag provided but not defined: -" + name);
        }
    }
    return parsed;
}

std::string usageText(const std::string& programName) {
    // Each option as "-name type", then its help text and its default ("standart").
    return "Usage of " + programName +
           ":\n"
           "  -url string\n"
           "    \ttormod manzili (http://IP:port)\n"
           "    \tstandart: bo'sh (TORMO_URL, Pendo agenti, http://127.0.0.1:8250)\n"
           "  -windowed bool\n"
           "    \tto'liq ekran emas, oddiy oyna\n"
           "    \tstandart: false\n"
           "Tormo " TORMO_VERSION "\n";
}
