// HTTP dates in plain C++ calendar arithmetic, the same on every platform (the C library's
// strptime and timegm exist only on some).
#include "net/http_date.hpp"

#include <array>
#include <chrono>
#include <cstdio>

namespace {

using namespace std::chrono;

// Sunday comes first because formatHttpDate indexes this table with weekday::c_encoding, where
// Sunday is 0.
constexpr std::array<std::string_view, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads one of the three forms from left to right; every step fails on anything unexpected.
class dateReader {
  public:
    // Holds only a view, so copies are cheap and independent, but the text must outlive the
    // reader.
    explicit dateReader(std::string_view text) : rest_(text) {}

    bool done() const { return rest_.empty(); }

    // A mismatch consumes nothing, which lets dayName and monthNumber try one name after another
    // at the same place.
    bool literal(std::string_view text) {
        if (rest_.substr(0, text.size()) != text)
            return false;
        rest_.remove_prefix(text.size());
        return true;
    }

    // At least one blank; asctime pads one-digit days with a second one.
    bool blanks() {
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] == ' ')
            ++n;
        rest_.remove_prefix(n);
        return n > 0;
    }

    // Stops at maxDigits even when more digits follow: number(2, 2) on "123" gives 12 and leaves
    // "3" for the next step to refuse. The callers ask for four digits at most, so the int cannot
    // overflow.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
        int value = 0;
        std::size_t n = 0;
        while (n < maxDigits && n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9')
            value = value * 10 + (rest_[n++] - '0');
        if (n < minDigits)
            return std::nullopt;
        rest_.remove_prefix(n);
        return value;
    }

    // A weekday, abbreviated ("Sun") or in full ("Sunday"); it is not checked against the date.
    bool dayName() {
        // The full name is tried before its first three letters; otherwise "Sunday" would match as
        // "Sun" and leave "day" behind.
        for (auto name : dayNames)
            if (literal(name) || literal(name.substr(0, 3)))
                return true;
        return false;
    }

    // Months count from 1, as std::chrono::month expects.
    std::optional<unsigned> monthNumber() {
        for (unsigned i = 0; i < monthNames.size(); ++i)
            if (literal(monthNames[i]))
                return i + 1;
        return std::nullopt;
    }

    // Seconds since midnight: 08:49:37 gives 28800 + 2940 + 37 = 31777. A second of 60 is let
    // through for leap seconds, so 23:59:60 gives 86400, the next midnight.
    std::optional<int> timeOfDay() {
        auto hour = number(2, 2);
        if (!hour || !literal(":"))
            return std::nullopt;
        auto minute = number(2, 2);
        if (!minute || !literal(":"))
            return std::nullopt;
        auto second = number(2, 2);
        if (!second || *hour > 23 || *minute > 59 || *second > 60)
            return std::nullopt;
        return *hour * 3600 + *minute * 60 + *second;
    }

  private:
    std::string_view rest_;
};

// Takes optionals so that the three form readers can pass on day, month, year and time unchecked;
// one missing part makes the whole date fail here.
std::optional<std::int64_t> secondsOf(std::optional<int> y, std::optional<unsigned> m,
                                      std::optional<int> d, std::optional<int> time) {
    if (!y || !m || !d || !time)
        return std::nullopt;
    year_month_day date{year{*y}, month{*m}, day{static_cast<unsigned>(*d)}};
    // Refuses days the calendar does not have, such as 30 February or day 0.
    if (!date.ok())
        return std::nullopt;
    // Dividing by one second turns the day count into plain seconds: 2 January 1970 at 00:00:10
    // gives 86400 + 10 = 86410.
    return sys_days{date}.time_since_epoch() / seconds{1} + *time;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::int64_t> imfFixdate(dateReader in) {
    if (!in.dayName() || !in.literal(",") || !in.blanks())
        return std::nullopt;
    auto d = in.number(1, 2);
    if (!in.blanks())
        return std::nullopt;
    auto m = in.monthNumber();
    if (!in.blanks())
        return std::nullopt;
    auto y = in.number(4, 4);
    if (!in.blanks())
        return std::nullopt;
    auto time = in.timeOfDay();
    if (!in.blanks() || !in.literal("GMT") || !in.done())
        return std::nullopt;
    return secondsOf(y, m, d, time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years 69 to 99 are 1969 to 1999, the rest 20xx.
std::optional<std::int64_t> rfc850(dateReader in) {
    if (!in.dayName() || !in.literal(",") || !in.blanks())
        return std::nullopt;
    auto d = in.number(1, 2);
    if (!in.literal("-"))
        return std::nullopt;
    auto m = in.monthNumber();
    if (!in.literal("-"))
        return std::nullopt;
    auto y = in.number(2, 2);
    if (y)
        *y += *y >= 69 ? 1900 : 2000;
    if (!in.blanks())
        return std::nullopt;
    auto time = in.timeOfDay();
    if (!in.blanks() || !in.literal("GMT") || !in.done())
        return std::nullopt;
    return secondsOf(y, m, d, time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::int64_t> asctime(dateReader in) {
    if (!in.dayName() || !in.blanks())
        return std::nullopt;
    auto m = in.monthNumber();
    if (!in.blanks())
        return std::nullopt;
    auto d = in.number(1, 2);
    if (!in.blanks())
        return std::nullopt;
    auto time = in.timeOfDay();
    if (!in.blanks())
        return std::nullopt;
    auto y = in.number(4, 4);
    if (!in.done())
        return std::nullopt;
    return secondsOf(y, m, d, time);
}

} // namespace

std::string formatHttpDate(std::int64_t secondsSinceEpoch) {
    const sys_seconds moment{seconds{secondsSinceEpoch}};
    // floor rounds towards the earlier day, so moments before 1970 keep a time of day that is not
    // negative: -1 becomes 31 December 1969, 23:59:59.
    const sys_days date = floor<days>(moment);
    const year_month_day ymd{date};
    const hh_mm_ss time{moment - date};
    char text[64];
    // "%.3s" cuts the full day name to its first three letters. Passing data() to "%s" works only
    // because the table's views cover whole string literals, which end in a null.
    std::snprintf(text, sizeof text, "%.3s, %02u %s %04d %02d:%02d:%02d GMT",
                  dayNames[weekday{date}.c_encoding()].data(), static_cast<unsigned>(ymd.day()),
                  monthNames[static_cast<unsigned>(ymd.month()) - 1].data(),
                  static_cast<int>(ymd.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    // Each form gets a fresh reader over the whole text, so what a failed attempt consumed does
    // not affect the next.
    for (auto form : {imfFixdate, rfc850, asctime})
        if (auto seconds = form(dateReader(text)))
            return seconds;
    return std::nullopt;
}

std::string httpDateFor(std::int64_t secondsSinceEpoch) {
    struct formatted {
        std::int64_t second;
        std::string text;
    };
    // Filled on a thread's first call, and refilled below only when the second changes. Being per
    // thread, it needs no lock, and callers get a copy they can keep.
    thread_local formatted last{secondsSinceEpoch, formatHttpDate(secondsSinceEpoch)};
    if (last.second != secondsSinceEpoch)
        last = {secondsSinceEpoch, formatHttpDate(secondsSinceEpoch)};
    return last.text;
}

// Flooring drops the fraction, so calls within the same second pass the same value and share the
// kept text.
std::string httpDate() {
    return httpDateFor(floor<seconds>(system_clock::now()).time_since_epoch().count());
}
