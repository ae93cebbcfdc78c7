/*
 * Combines lists of browser switches held as blank-separated text. Both merging functions trim the
 * current list, collect its keys and append the switches whose keys are missing, so a value
 * already there wins over an added one.
 */
#include "window/browser_args.hpp"

#include "platform/environment.hpp"

#include <set>
#include <vector>

namespace {

constexpr std::string_view blanks = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The views point into `list`, so its text must outlive them.
std::vector<std::string_view> switchesOf(std::string_view list) {
    std::vector<std::string_view> switches;
    std::size_t at = 0;
    while ((at = list.find_first_not_of(blanks, at)) != std::string_view::npos) {
        auto end = list.find_first_of(blanks, at);
        if (end == std::string_view::npos)
            end = list.size();
        switches.push_back(list.substr(at, end - at));
        at = end;
    }
    return switches;
}

std::string_view keyOf(std::string_view browserSwitch) {
    return browserSwitch.substr(0, browserSwitch.find('='));
}

// Owned strings, not views: callers append to the text the keys came from, which may reallocate
// it.
std::set<std::string, std::less<>> keysOf(std::string_view list) {
    std::set<std::string, std::less<>> keys;
    for (auto s : switchesOf(list))
        keys.emplace(keyOf(s));
    return keys;
}

} // namespace

std::string mergeBrowserArgs(std::string_view existing, std::string_view extra) {
    std::string current(trimmed(existing));
    auto keys = keysOf(current);
    for (auto s : switchesOf(extra)) {
        // emplace also records the new key, so a repeat within `extra` is dropped: "--a=1" merged
        // with "--a=2 --b --b=3" gives "--a=1 --b".
        if (!keys.emplace(keyOf(s)).second)
            continue;
        if (!current.empty())
            current += ' ';
        current += s;
    }
    return current;
}

std::string withDefaultBrowserSwitches(std::string_view value) {
    std::string current(trimmed(value));
    const auto keys = keysOf(current);
    for (auto s : switchesOf(defaultBrowserSwitches)) {
        // The key decides as a whole: a value of "--disable-features=X" keeps just that feature
        // list and gains only "--accept-lang=uz,ru,en".
        if (keys.contains(keyOf(s)))
            continue;
        // current is trimmed and a switch holds no blanks, so the sum stays trimmed.
        if (!current.empty())
            current += ' ';
        current += s;
    }
    return current;
}

void initBrowserArgs() {
    const std::string name(browserArgsVariable);
    setEnv(name, withDefaultBrowserSwitches(getEnv(name).value_or("")));
}
