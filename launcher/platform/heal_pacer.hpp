#pragma once
#include <chrono>
#include <optional>

// When a kiosk view whose browser died is mended: at once the first time, then at most once per
// ten seconds, so that a page that kills its renderer at every load cannot keep the machine
// busy restarting it. A failure while a mend is already on its way adds nothing.
class healPacer {
  public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds spacing{10};

    // A failure at `now`: how long to wait before mending, or nothing when a mend is already
    // on its way.
    std::optional<clock::duration> failed(clock::time_point now) {
        if (pending_)
            return std::nullopt;
        pending_ = true;
        if (!last_ || now >= *last_ + spacing)
            return clock::duration::zero();
        return *last_ + spacing - now;
    }

    // The mend ran at `now`.
    void healed(clock::time_point now) {
        pending_ = false;
        last_ = now;
    }

  private:
    std::optional<clock::time_point> last_;
    bool pending_ = false;
};
